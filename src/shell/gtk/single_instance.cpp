/*
 * Decides whether this process may run, by a lock on the data folder and a name on the session
 * bus. setup exports an object that receives later starts' command lines, then loops until it
 * holds the lock with the name not taken, has handed its own command line over, or runs out of
 * time. Received calls are answered at once and reach the callback through the shell's queue.
 * on_exit gives up the name and the object; the lock stays with the plugin.
 */
#include "shell/gtk/single_instance.hpp"

#include <gio/gio.h>

#include "shell/app_dirs.hpp"
#include "shell/gtk/gobject.hpp"

namespace varnoket::shell {
namespace {

constexpr const char* kInterface = "org.SingleInstance.DBus";
// The argument types must agree with the "(as&s)" read in setup and the "(ass)" sent by hand_over.
constexpr const char* kIntrospection =
    "<node><interface name='org.SingleInstance.DBus'>"
    "<method name='ExecuteCallback'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "</interface></node>";
// Without this flag the bus would queue the request and could give this process the name later,
// instead of just refusing it.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
constexpr gint kHandOverTimeoutMs = 10000;

constexpr const char* kRunsElsewhere =
    "Варнокет уже открыт на этом компьютере. Перейдите в его окно: вторая копия программы не запускается.";
constexpr const char* kDoesNotAnswer =
    "Варнокет уже открыт на этом компьютере, но не отвечает. Закройте его окно (или завершите программу) и "
    "запустите ее снова.";

// D-Bus strings must be UTF-8, while a command line may hold any bytes; invalid ones are replaced.
std::string valid_utf8(const std::string& s) {
  GCharPtr v(g_utf8_make_valid(s.c_str(), static_cast<gssize>(s.size())));
  return v.get();
}

// An unreadable or non-UTF-8 folder becomes empty rather than repaired, since a repaired path
// would name a different folder.
std::string working_folder() {
  GCharPtr cwd(g_get_current_dir());
  if (!cwd || !g_utf8_validate(cwd.get(), -1, nullptr)) return {};
  return cwd.get();
}

}  // namespace

// For "org.my-app" this gives "org.my-app.SingleInstance" and "/org/my_app/SingleInstance"; object
// paths allow neither dots nor hyphens.
SingleInstanceNames single_instance_names(const std::string& identifier) {
  SingleInstanceNames n;
  n.bus_name = identifier + ".SingleInstance";
  n.object_path = "/" + n.bus_name;
  for (char& c : n.object_path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return n;
}

// The registered object holds a raw pointer to this, so it must not move while registered; the
// destructor unregisters before the connection is released.
struct SingleInstancePlugin::Bus {
  GObjectPtr<GDBusConnection> connection;
  guint registration = 0;
  SingleInstanceNames names;
  Shell* shell = nullptr;
  Callback* callback = nullptr;

  ~Bus() {
    if (registration != 0) g_dbus_connection_unregister_object(connection.get(), registration);
  }
};

namespace {

// A copy that is ending (killed, or closing its window) holds the data
// folder and its bus name for a moment after its window is gone, longer on
// a busy computer. A start in that moment waits it out instead of refusing;
// a copy that really runs is still refused after this long.
constexpr gint64 kEndingCopyWaitUs = 5 * G_USEC_PER_SEC;
constexpr gulong kRetryUs = 50 * 1000;

enum class Name { kOurs, kTaken, kNoBus };

// A failed call counts as no bus, which leaves the decision to the folder lock alone.
Name request_name(GDBusConnection* connection, const std::string& name) {
  GVariantPtr reply(g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
  if (!reply) return Name::kNoBus;
  guint32 result = 0;
  g_variant_get(reply.get(), "(u)", &result);
  return result == kPrimaryOwner || result == kAlreadyOwner ? Name::kOurs : Name::kTaken;
}

void release_name(GDBusConnection* connection, const std::string& name) {
  GVariantPtr released(g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr));
}

}  // namespace

SingleInstancePlugin::SingleInstancePlugin(Callback callback, std::vector<std::string> args)
    : callback_(std::move(callback)), args_(std::move(args)) {}

// Defined here because the unique_ptr needs the complete Bus.
SingleInstancePlugin::~SingleInstancePlugin() = default;

Result<void> SingleInstancePlugin::setup(Shell& shell) {
  auto bus = std::make_unique<Bus>();
  bus->names = single_instance_names(shell.context().identifier);
  bus->shell = &shell;
  bus->callback = &callback_;
  bus->connection.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (bus->connection) {
    GHolder<GDBusNodeInfo, g_dbus_node_info_unref> node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    static const GDBusInterfaceVTable vtable{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
           GDBusMethodInvocation* invocation, gpointer data) {
          auto* b = static_cast<Bus*>(data);
          if (g_strcmp0(method, "ExecuteCallback") != 0) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
            return;
          }
          std::vector<std::string> args;
          GVariantIter* raw_iter = nullptr;
          const gchar* cwd = nullptr;
          g_variant_get(params, "(as&s)", &raw_iter, &cwd);
          GVariantIterPtr iter(raw_iter);
          const gchar* arg = nullptr;
          while (g_variant_iter_next(iter.get(), "&s", &arg)) args.emplace_back(arg);
          // cwd and the arguments point into params, so they are copied before the reply gives up
          // the invocation.
          std::string folder = cwd ? cwd : "";
          g_dbus_method_invocation_return_value(invocation, nullptr);
          // Window requests belong to the event loop.
          Shell* s = b->shell;
          // The posted work takes these pointers instead of b, because on_exit may free the Bus
          // before it runs.
          Callback* cb = b->callback;
          s->post([s, cb, args = std::move(args), folder = std::move(folder)] { (*cb)(*s, args, folder); });
        },
        nullptr,
        nullptr,
        {}};
    // Exported before the name is requested, so a start that finds the name taken also finds the
    // object.
    bus->registration = g_dbus_connection_register_object(bus->connection.get(), bus->names.object_path.c_str(),
                                                          node->interfaces[0], &vtable, bus.get(), nullptr, nullptr);
  }

  const gint64 deadline = g_get_monotonic_time() + kEndingCopyWaitUs;
  for (;;) {
    // Two programs on one data folder overwrite each other's kept work, bus
    // or no bus; the lock says whether another one runs there.
    if (!folder_lock_) {
      // An error ends the start; an empty value means the lock is held elsewhere and is tried
      // again next round. Once taken it is kept across rounds.
      auto lock = FolderLock::take(app_data_dir(shell.context().identifier));
      if (!lock) return fail(lock.error());
      if (lock->has_value()) folder_lock_ = std::move(lock).value();
    }
    const Name name = bus->connection ? request_name(bus->connection.get(), bus->names.bus_name) : Name::kNoBus;
    // Without a bus the lock is enough: bus_ stays empty, and later starts are refused by the lock
    // instead of handing over.
    if (folder_lock_ && name != Name::kTaken) {
      if (name == Name::kOurs) bus_ = std::move(bus);
      return {};
    }
    const char* refusal = kRunsElsewhere;
    // Keeping the name without the lock would draw other starts into handing over to a copy that
    // may itself be refused.
    if (name == Name::kOurs) {
      // The program on this folder is not on this bus, or is just leaving it.
      release_name(bus->connection.get(), bus->names.bus_name);
    } else if (name == Name::kTaken) {
      if (hand_over(*bus)) {
        bus.reset();
        shell.exit_now(0);
      }
      refusal = kDoesNotAnswer;
    }
    // Five seconds with 50 ms pauses allow about 100 rounds; a single hand-over that reaches its
    // 10 s timeout is already past the deadline.
    if (g_get_monotonic_time() >= deadline) return fail(refusal);
    g_usleep(kRetryUs);
  }
}

bool SingleInstancePlugin::hand_over(Bus& bus) const {
  // Its answer is not used; a call that fails or is not answered in time is
  // said, since this start then shows nothing at all.
  GVariantBuilder argv_builder;
  g_variant_builder_init(&argv_builder, G_VARIANT_TYPE("as"));
  for (const auto& a : args_) g_variant_builder_add(&argv_builder, "s", valid_utf8(a).c_str());
  // g_variant_new ends the builder and the call takes the floating parameters, so neither needs
  // freeing here.
  GVariantPtr done(g_dbus_connection_call_sync(bus.connection.get(), bus.names.bus_name.c_str(),
                                               bus.names.object_path.c_str(), kInterface, "ExecuteCallback",
                                               g_variant_new("(ass)", &argv_builder, working_folder().c_str()), nullptr,
                                               G_DBUS_CALL_FLAGS_NONE, kHandOverTimeoutMs, nullptr, nullptr));
  g_dbus_connection_flush_sync(bus.connection.get(), nullptr, nullptr);
  return done != nullptr;
}

// The name is released explicitly because the session connection is shared within the process and
// may outlive this reference. An empty bus_ means no name is held.
void SingleInstancePlugin::on_exit() {
  if (!bus_) return;
  release_name(bus_->connection.get(), bus_->names.bus_name);
  bus_.reset();
}

}  // namespace varnoket::shell
