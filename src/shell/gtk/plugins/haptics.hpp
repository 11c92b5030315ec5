#pragma once
// Vibration feedback. It exists so that the page finds it, but computers do
// not vibrate and the permission lists let none of its commands through.

#include "shell/shell.hpp"

namespace varnoket::shell {

class HapticsPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "haptics"; }
};

}  // namespace varnoket::shell
