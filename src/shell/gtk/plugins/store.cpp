/*
 * Keeps key-value stores in memory, one per file, and saves them as whole files. "load" reads a
 * file and answers an id, which the other commands pass back as "rid". A change alters the data at
 * once and restarts a timer; when it fires, or on "save", the serialized data goes to a single
 * writer thread. on_exit() first finishes that thread's queue and then writes the stores itself,
 * so changes still waiting on a timer are kept.
 */
#include "shell/gtk/plugins/store.hpp"

#include <glib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "shell/app_dirs.hpp"
#include "shell/atomic_file.hpp"
#include "shell/glib_holder.hpp"
#include "shell/plugin_args.hpp"
#include "shell/store_file.hpp"

namespace varnoket::shell {
namespace {

using Json = nlohmann::ordered_json;

// One file write for the writer thread; done runs on that thread.
struct WriteJob {
  // The job owns its path and text, so the writer thread reads nothing from the store, which may
  // change meanwhile.
  std::filesystem::path path;
  std::string content;
  std::function<void(const Result<void>&)> done;
};

// Freeing the writer waits for the writes already queued.
void drain(GThreadPool* pool) { g_thread_pool_free(pool, FALSE, TRUE); }
using WriterPtr = GHolder<GThreadPool, drain>;

Result<void> write_store_file(const std::filesystem::path& path, const std::string& content) {
  if (auto dir = make_private_dir(path.parent_path()); !dir) return dir;
  return write_file_atomically(path, content);
}

void warn_failed_write(const std::filesystem::path& path, const Result<void>& r) {
  if (!r) g_warning("store %s was not saved: %s", path.c_str(), r.error().c_str());
}

// A missing file is an empty store; the defaults lie under what the file holds.
Result<StoreData> read_store_file(const std::filesystem::path& path, const StoreData& defaults) {
  std::ifstream in(path, std::ios::binary);
  StoreData data = defaults.is_object() ? defaults : StoreData::object();
  if (!in) {
    std::error_code ec;
    // Only a file known to be absent counts as empty. One that exists but cannot be opened, or
    // whose state cannot be determined, is an error, so that it is not taken for an empty store
    // and later overwritten.
    if (!std::filesystem::exists(path, ec) && !ec) return data;
    return fail("cannot read the store file " + path.string());
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = parse_store(text.str());
  if (!parsed) return fail("cannot read the store file " + path.string() + ": " + parsed.error());
  // Keys are merged at the top level only: defaults {"a":1,"b":2} under a file holding {"b":3}
  // give {"a":1,"b":3}, while a nested object in the file replaces the default one whole.
  for (auto& [key, value] : parsed->items()) data[key] = value;
  return data;
}

}  // namespace

struct StorePlugin::State {
  struct Store {
    State* owner = nullptr;
    std::filesystem::path path;
    StoreData defaults;
    StoreData data;
    // Zero when no delayed write is waiting. Otherwise it is the id of a GLib source whose
    // callback holds this Store's address.
    guint timer = 0;
    // Where the unreadable file this store replaced went; told to the page once.
    std::string set_aside;
  };

  std::filesystem::path folder;
  unsigned delay_ms;
  // Timers point at the Store objects inside this map. std::map does not move its elements when
  // others are added, so those pointers stay valid; a container that relocates them would break
  // this.
  std::map<std::int64_t, Store> stores;
  std::map<std::string, std::int64_t, std::less<>> ids_by_file;
  std::int64_t next_id = 1;
  WriterPtr writer;

  State(std::filesystem::path dir, unsigned delay) : folder(std::move(dir)), delay_ms(delay) {
    // One writer thread: writes of the same file never overtake each other.
    writer.reset(g_thread_pool_new(
        [](gpointer data, gpointer) {
          std::unique_ptr<WriteJob> job(static_cast<WriteJob*>(data));
          job->done(write_store_file(job->path, job->content));
        },
        nullptr, 1, FALSE, nullptr));
  }

  // The timers go first, because their callbacks would otherwise reach freed stores. Writes
  // already queued are then completed.
  ~State() {
    for (auto& [id, store] : stores) cancel_timer(store);
    drain_writer();
  }

  // Blocks until the queue is empty and leaves writer null, after which write_later() writes on
  // the calling thread.
  void drain_writer() { writer.reset(); }

  static void cancel_timer(Store& store) {
    if (store.timer) g_source_remove(store.timer);
    store.timer = 0;
  }

  void write_later(Store& store, std::function<void(const Result<void>&)> done) {
    // The data is serialized here, before the hand-over, so the file holds the state at this call
    // even if a "set" follows before the write begins.
    auto job = std::make_unique<WriteJob>(WriteJob{store.path, serialize_store(store.data), std::move(done)});
    if (!writer) {
      job->done(write_store_file(job->path, job->content));
      return;
    }
    g_thread_pool_push(writer.get(), give_to_glib(std::move(job)), nullptr);
  }

  // Gathers a burst of changes into one write, since each change starts the wait anew. With a
  // delay of 100 ms, changes at 0 and 60 ms lead to a single write at about 160 ms.
  void changed(Store& store) {
    cancel_timer(store);
    store.timer = g_timeout_add(
        delay_ms,
        [](gpointer data) -> gboolean {
          auto* s = static_cast<Store*>(data);
          // The source ends with this call. Its id must be forgotten, or the next cancel_timer()
          // would try to remove a source that no longer exists.
          s->timer = 0;
          s->owner->write_later(*s, [path = s->path](const Result<void>& r) { warn_failed_write(path, r); });
          return G_SOURCE_REMOVE;
        },
        &store);
  }

  void load(const PluginArgs& args, const std::shared_ptr<Reply>& reply) {
    auto file = args.text("path");
    if (!file) return reply->error(file.error());
    if (auto ok = check_store_name(*file); !ok) return reply->error(ok.error());
    // Every handle of one file shares one store.
    if (auto it = ids_by_file.find(*file); it != ids_by_file.end())
      return reply->value_json(std::to_string(it->second));
    // Reached only on the first load of a file; a later load returns above with the existing id,
    // and its defaults are ignored.
    StoreData defaults = args.value("defaults");
    if (!defaults.is_null() && !defaults.is_object()) return reply->error("the defaults of a store must be an object");
    const auto path = folder / *file;
    auto data = read_store_file(path, defaults);
    std::string set_aside;
    if (!data) {
      // Refusing the store would lose every later change without a word;
      // starting afresh over the damaged file would lose what it held.
      auto moved = set_aside_unreadable(path, std::chrono::system_clock::now());
      // If the damaged file cannot be moved away, no store is created, so nothing later writes
      // over it. The page gets both reasons.
      if (!moved) return reply->error(data.error() + "; " + moved.error());
      g_warning("%s; it was set aside as %s and the store starts afresh", data.error().c_str(), moved->c_str());
      set_aside = moved->filename().string();
      data = defaults.is_object() ? defaults : StoreData::object();
    }
    // Ids count up from 1 and are not reused: two files get 1 and 2, and loading the first again
    // answers 1.
    const std::int64_t id = next_id++;
    Store& store = stores[id];
    store.owner = this;
    store.path = path;
    store.defaults = defaults.is_object() ? defaults : StoreData::object();
    store.data = std::move(data).value();
    store.set_aside = std::move(set_aside);
    ids_by_file.emplace(*file, id);
    reply->value_json(std::to_string(id));
  }

  // Runs a command on a store that is already loaded. The key is read only inside the commands
  // that use one, so "length" or "save" works without it.
  void operate(std::string_view op, const PluginArgs& args, const std::shared_ptr<Reply>& reply) {
    auto id = args.integer("rid");
    if (!id) return reply->error(id.error());
    auto it = stores.find(*id);
    if (it == stores.end()) return reply->error("no store is loaded under the id " + std::to_string(*id));
    Store& store = it->second;
    StoreData& data = store.data;
    const auto key = [&]() { return args.text("key"); };

    if (op == "get") {
      auto k = key();
      if (!k) return reply->error(k.error());
      auto found = data.find(*k);
      // "exists" tells a key stored as null from a missing key, as both give a null value.
      Json answer = {{"exists", found != data.end()}, {"value", found != data.end() ? *found : Json()}};
      return reply->value_json(answer.dump());
    }
    if (op == "has") {
      auto k = key();
      if (!k) return reply->error(k.error());
      return reply->value_json(data.contains(*k) ? "true" : "false");
    }
    if (op == "set") {
      auto k = key();
      if (!k) return reply->error(k.error());
      data[*k] = args.value("value");
      changed(store);
      return reply->value_json("null");
    }
    if (op == "delete") {
      auto k = key();
      if (!k) return reply->error(k.error());
      const bool existed = data.erase(*k) > 0;
      // Deleting an absent key changes nothing, so it does not schedule a write.
      if (existed) changed(store);
      return reply->value_json(existed ? "true" : "false");
    }
    if (op == "clear" || op == "reset") {
      // "clear" leaves an empty object even when the store has defaults; "reset" goes back to the
      // defaults given at the first load.
      data = op == "clear" ? StoreData::object() : store.defaults;
      changed(store);
      return reply->value_json("null");
    }
    if (op == "keys" || op == "values" || op == "entries") {
      Json list = Json::array();
      for (auto& [k, v] : data.items()) {
        if (op == "keys") list.push_back(k);
        if (op == "values") list.push_back(v);
        if (op == "entries") list.push_back(Json::array({k, v}));
      }
      return reply->value_json(list.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    if (op == "length") return reply->value_json(std::to_string(data.size()));
    if (op == "set_aside") {
      // The exchange empties the field, so a second call answers null.
      const Json answer = store.set_aside.empty() ? Json() : Json(std::exchange(store.set_aside, {}));
      return reply->value_json(answer.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    if (op == "reload") {
      // The file is read before anything is touched: on failure the data and its waiting write
      // stay as they were. On success the timer is cancelled and unsaved changes are dropped in
      // favour of the file's values.
      auto fresh = read_store_file(store.path, store.defaults);
      if (!fresh) return reply->error(fresh.error());
      cancel_timer(store);
      data = std::move(fresh).value();
      return reply->value_json("null");
    }
    if (op == "save") {
      // This write already carries the latest data, so the delayed one is not needed. The page is
      // answered only once the write has succeeded or failed, normally from the writer thread.
      cancel_timer(store);
      return write_later(store, [reply](const Result<void>& r) {
        if (r) {
          reply->value_json("null");
        } else {
          reply->error(r.error());
        }
      });
    }
    reply->error("plugin store has no command " + std::string(op));
  }
};

StorePlugin::StorePlugin(std::filesystem::path folder, unsigned write_delay_ms)
    : state_(std::make_unique<State>(std::move(folder), write_delay_ms)) {
  if (!state_->folder.empty()) remove_abandoned_writes(state_->folder);
}

StorePlugin::~StorePlugin() = default;

Result<void> StorePlugin::setup(Shell& shell) {
  // Without a folder from the constructor, the location depends on the application's identifier,
  // which is available only here. The leftover clean-up therefore runs here for that case and in
  // the constructor for the other.
  if (state_->folder.empty()) {
    state_->folder = app_data_dir(shell.context().identifier);
    remove_abandoned_writes(state_->folder);
  }
  return {};
}

void StorePlugin::handle(std::string_view operation, const std::string& args_json,
                         const std::shared_ptr<Reply>& reply) {
  auto args = PluginArgs::parse(args_json);
  if (!args) return reply->error(args.error());
  if (operation == "load") return state_->load(*args, reply);
  state_->operate(operation, *args, reply);
}

void StorePlugin::on_exit() {
  State& s = *state_;
  // The queue must be finished first, or an older queued write could land after the final one
  // below and replace newer data.
  s.drain_writer();
  for (auto& [id, store] : s.stores) {
    State::cancel_timer(store);
    // Stores are written whether or not they changed, and a failure is only logged, so one bad
    // file does not stop the rest.
    warn_failed_write(store.path, write_store_file(store.path, serialize_store(store.data)));
  }
}

}  // namespace varnoket::shell
