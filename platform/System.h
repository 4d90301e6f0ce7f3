#pragma once
#include <string>

namespace qb {

// "PRETTY_NAME" of /etc/os-release and the kernel release, e.g.
// "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64".
std::string OperatingSystemVersion();

// Time stamp "yyyy-mm-dd hh:mm:ss:zzz" of the current local time.
std::string NowLogStamp();

}  // namespace qb
