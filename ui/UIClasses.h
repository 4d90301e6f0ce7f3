#pragma once

namespace qb {

// Registers the window parts (packages and controllers of the wizard pages)
// with the class registry, so the session object factory finds them by
// their composed names. Called once when the windowed program starts;
// registering twice is harmless.
void RegisterUIClasses();

}  // namespace qb
