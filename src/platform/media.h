// The operating system's text-command media interface.
#pragma once
#include <string>

namespace plat {

// Sends one media command; fills reply (when given) and returns the numeric
// status, 0 for success.
int mediaCommand(const std::string& command, std::string* reply);

}  // namespace plat
