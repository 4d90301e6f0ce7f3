#pragma once
#include <functional>
#include <memory>
#include <string>

namespace qb {

// Where the user's crontab is kept: read whole and replaced whole, so a
// change either happens completely or not at all.
class TCrontab {
public:
  virtual ~TCrontab() = default;
  // The crontab's text; empty when the user has none yet. Throws a message
  // that says why the crontab cannot be read.
  virtual std::string Read() = 0;
  // Replaces the crontab by `text`. Throws a message that says why it cannot;
  // the crontab is then as it was.
  virtual void Write(const std::string& text) = 0;
};

// The user's crontab through the crontab command: "crontab -l" reads it and
// "crontab -" installs the text given on its standard input. The command is
// "crontab" from PATH unless another program is named.
class TCrontabCommand : public TCrontab {
public:
  explicit TCrontabCommand(std::string program = "crontab");
  std::string Read() override;
  void Write(const std::string& text) override;

private:
  std::string program_;
};

// A crontab kept in a file of its own (private to the user, 0600): what the
// crontab command reads and installs, without installing it.
class TCrontabFile : public TCrontab {
public:
  explicit TCrontabFile(std::string path);
  // A file that does not exist is an empty crontab.
  std::string Read() override;
  void Write(const std::string& text) override;

private:
  std::string path_;
};

// The user's crontab as the program reaches it: the crontab command unless
// another source was installed.
std::unique_ptr<TCrontab> NewUserCrontab();
using TCrontabFactory = std::function<std::unique_ptr<TCrontab>()>;
// Installs where NewUserCrontab comes from (an empty factory: the crontab
// command); returns the one replaced.
TCrontabFactory SetCrontabFactory(TCrontabFactory factory);

}  // namespace qb
