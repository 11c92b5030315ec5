/*
 * Checks the D-Bus names made from an application identifier, and how a plugin command is split
 * and permitted.
 */
#include <gtest/gtest.h>

#include "shell/gtk/single_instance.hpp"
#include "shell/permissions.hpp"

namespace varnoket::shell {
namespace {

TEST(SingleInstanceNames, FollowTheIdentifier) {
  // D-Bus allows no hyphen in an object path, so it becomes an underscore there, while the bus
  // name keeps it.
  auto n = single_instance_names("com.dremholt.varnoket-mobile");
  EXPECT_EQ(n.bus_name, "com.dremholt.varnoket-mobile.SingleInstance");
  EXPECT_EQ(n.object_path, "/com/dremholt/varnoket_mobile/SingleInstance");
}

TEST(PluginCalls, SplitIntoPluginAndOperation) {
  PluginCall pc;
  ASSERT_TRUE(split_plugin_call("plugin:store|set", pc));
  EXPECT_EQ(pc.plugin, "store");
  EXPECT_EQ(pc.operation, "set");
  // Both parts must be non-empty, and the prefix is matched by case.
  for (const char* bad : {"get_printers", "plugin:store", "plugin:|set", "plugin:store|", "Plugin:store|set"}) {
    EXPECT_FALSE(split_plugin_call(bad, pc)) << bad;
  }
  Permissions p{"plugin:store|set"};
  EXPECT_TRUE(p.allows("plugin:store|set"));
  EXPECT_FALSE(p.allows("plugin:haptics|vibrate"));
}

}  // namespace
}  // namespace varnoket::shell
