#include "support/WindowSystem.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/Patience.h"
#include "support/QueuedInput.h"

namespace testing_support {

namespace {

// ICCCM's IconicState, in WM_STATE and in the WM_CHANGE_STATE request.
constexpr std::uint32_t kIconicState = 3;

// A connection of our own, so that the window manager's answers never mix
// with Qt's event reading.
xcb_connection_t* Connection() {
  static xcb_connection_t* const connection = [] {
    xcb_connection_t* none = nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return none;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return none;
    }
    return c;
  }();
  return connection;
}

xcb_window_t Root() {
  return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

xcb_atom_t Atom(const char* name) {
  xcb_connection_t* c = Connection();
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of `type` held in `property` of `window`.
std::vector<std::uint32_t> Values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  xcb_connection_t* c = Connection();
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr),
      &std::free);
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::vector<std::uint32_t>(values, values + count);
}

// The window list held in `property` of `window`.
std::vector<xcb_window_t> WindowList(xcb_window_t window, xcb_atom_t property) {
  return Values(window, property, XCB_ATOM_WINDOW);
}

// The states the window manager gives `window` in its _NET_WM_STATE.
std::vector<xcb_atom_t> NetWmStates(QWidget* window) {
  if (!Connection() || !window->windowHandle()) return {};
  return Values(static_cast<xcb_window_t>(window->winId()), Atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
}

// Waits until the X server has carried out every request the program has
// made so far. The program's requests wait in its own connection until its
// event loop sends them, so a request of ours could pass a raise the program
// asked for before: the user acts on what the program has done.
void LetTheProgramsRequestsThrough() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* program = x11 ? x11->connection() : nullptr;
  if (!program) return;
  std::free(xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr));
}

// Sends the window manager a request about `window` (a client message to the
// root window), as a user's tool does.
void AskWindowManager(QWidget* window, const char* type,
                      std::initializer_list<std::uint32_t> data) {
  LetTheProgramsRequestsThrough();
  xcb_connection_t* c = Connection();
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window->winId());
  event.type = Atom(type);
  std::copy(data.begin(), data.end(), event.data.data32);
  xcb_send_event(c, 0, Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

// A window manager that has just started can leave a window's map request it
// has read unanswered until more comes to it from the X server: a message it
// does not know, on the root window it watches, wakes it.
void WakeWindowManager() {
  xcb_connection_t* c = Connection();
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = Root();
  event.type = Atom("_GATELREADER_TEST_WAKE");
  xcb_send_event(c, 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

// Waits, within bounds, for the window manager to manage `window`: it passes
// over a request for a window it does not manage yet. One it never manages is
// the caller's to find out.
void WaitUntilManaged(QWidget* window) {
  // The request that maps it may still wait in the program's connection.
  LetTheProgramsRequestsThrough();
  static_cast<void>(
      QTest::qWaitFor([&] { return !StackedBottomToTop({window}).empty(); }, kPatienceMs));
}

// Maps a window of our own and waits until the window manager manages it,
// waking it as long as it does not: once it has, it answers what comes.
bool WindowManagerManagesAWindow() {
  xcb_connection_t* c = Connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t probe = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(c, probe);
  xcb_flush(c);
  const xcb_atom_t clients = Atom("_NET_CLIENT_LIST");
  const bool managed = QTest::qWaitFor(
      [&] {
        const std::vector<xcb_window_t> list = WindowList(Root(), clients);
        if (std::find(list.begin(), list.end(), probe) != list.end()) return true;
        WakeWindowManager();
        return false;
      },
      kPatienceMs);
  xcb_destroy_window(c, probe);
  xcb_flush(c);
  return managed;
}

// The key code the X server's keyboard gives `keysym` without a modifier; 0
// where it has none.
xcb_keycode_t KeycodeOf(std::uint32_t keysym) {
  xcb_connection_t* c = Connection();
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
      xcb_get_keyboard_mapping_reply(
          c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)),
          nullptr),
      &std::free);
  if (!reply || reply->keysyms_per_keycode == 0) return 0;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
  for (int i = 0; i < count; ++i) {
    if (keysyms[i * reply->keysyms_per_keycode] == keysym) {
      return static_cast<xcb_keycode_t>(setup->min_keycode + i);
    }
  }
  return 0;
}

// Notes when Qt's connection takes a change of `property` on `window`: the X
// server hands a client its events in the order they came about.
class PropertyChangeSeen : public QAbstractNativeEventFilter {
 public:
  PropertyChangeSeen(xcb_window_t window, xcb_atom_t property)
      : window_(window), property_(property) {
    qApp->installNativeEventFilter(this);
  }
  ~PropertyChangeSeen() override { qApp->removeNativeEventFilter(this); }
  PropertyChangeSeen(const PropertyChangeSeen&) = delete;
  PropertyChangeSeen& operator=(const PropertyChangeSeen&) = delete;
  bool Seen() const { return seen_; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window == window_ && change->atom == property_) seen_ = true;
    return false;
  }

 private:
  xcb_window_t window_;
  xcb_atom_t property_;
  bool seen_ = false;
};

// Notes the close event the window system hands `window`.
class CloseSeen : public QObject {
 public:
  explicit CloseSeen(QWindow* window) : window_(window) { qApp->installEventFilter(this); }
  ~CloseSeen() override { qApp->removeEventFilter(this); }
  CloseSeen(const CloseSeen&) = delete;
  CloseSeen& operator=(const CloseSeen&) = delete;
  bool Seen() const { return seen_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Close) seen_ = true;
    return false;
  }

 private:
  QWindow* window_;
  bool seen_ = false;
};

QWidget* WidgetOf(xcb_window_t id, const std::vector<QWidget*>& windows) {
  for (QWidget* window : windows) {
    if (window && window->windowHandle() && window->winId() == id) return window;
  }
  return nullptr;
}

}  // namespace

bool WindowManagerRunning() {
  if (!Connection()) return false;
  const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
  if (!QTest::qWaitFor([&] { return !WindowList(Root(), check).empty(); }, kPatienceMs)) {
    return false;
  }
  // Announced, it may still be starting: a window mapped then can wait for
  // it until something else comes its way.
  static const bool managing = WindowManagerManagesAWindow();
  return managing;
}

std::vector<QWidget*> StackedBottomToTop(const std::vector<QWidget*>& windows) {
  std::vector<QWidget*> stacked;
  if (!Connection()) return stacked;
  for (xcb_window_t id : WindowList(Root(), Atom("_NET_CLIENT_LIST_STACKING"))) {
    QWidget* window = WidgetOf(id, windows);
    if (window && window->isVisible()) stacked.push_back(window);
  }
  return stacked;
}

QWidget* WindowManagersActive(const std::vector<QWidget*>& windows) {
  if (!Connection()) return nullptr;
  const std::vector<xcb_window_t> active = WindowList(Root(), Atom("_NET_ACTIVE_WINDOW"));
  return active.empty() ? nullptr : WidgetOf(active.front(), windows);
}

QWidget* OwnerKnownToWindowManager(QWidget* window, const std::vector<QWidget*>& windows) {
  if (!Connection() || !window->windowHandle()) return nullptr;
  const std::vector<xcb_window_t> owner =
      WindowList(static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR);
  return owner.empty() ? nullptr : WidgetOf(owner.front(), windows);
}

QRect FrameOnScreen(QWidget* window) {
  xcb_connection_t* c = Connection();
  if (!c || !window->windowHandle()) return {};
  const auto id = static_cast<xcb_window_t>(window->winId());
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> extents(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, id, Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
          nullptr),
      &std::free);
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> place(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, Root(), 0, 0), nullptr),
      &std::free);
  if (!extents || extents->format != 32 || xcb_get_property_value_length(extents.get()) != 16 ||
      !geometry || !place) {
    return {};
  }
  // Left, right, top, bottom.
  const auto* frame = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
  return QRect(place->dst_x, place->dst_y, geometry->width, geometry->height)
      .adjusted(-static_cast<int>(frame[0]), -static_cast<int>(frame[2]),
                static_cast<int>(frame[1]), static_cast<int>(frame[3]));
}

void ActivateAsTheUserDoes(QWidget* window) {
  if (!Connection()) return;
  WaitUntilManaged(window);
  // The source: a pager, standing for the user.
  AskWindowManager(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME});
}

void MinimiseAsTheUserDoes(QWidget* window) {
  if (!Connection()) return;
  WaitUntilManaged(window);
  AskWindowManager(window, "WM_CHANGE_STATE", {kIconicState});
}

void MaximiseAsTheUserDoes(QWidget* window) {
  if (!Connection()) return;
  WaitUntilManaged(window);
  // Added both ways, on behalf of the user.
  AskWindowManager(
      window, "_NET_WM_STATE",
      {1, Atom("_NET_WM_STATE_MAXIMIZED_HORZ"), Atom("_NET_WM_STATE_MAXIMIZED_VERT"), 2});
}

bool CloseAsTheUserDoes(QWidget* window) {
  QWindow* const handle = window->windowHandle();
  if (!handle) return false;
  if (!Connection()) {
    // What the platform hands the program for the window system's request.
    QCloseEvent event;
    QCoreApplication::sendEvent(handle, &event);
    return true;
  }
  const CloseSeen close(handle);
  WaitUntilManaged(window);
  // The source: a pager, standing for the user.
  AskWindowManager(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
  return QTest::qWaitFor([&] { return close.Seen(); }, kPatienceMs);
}

bool PressKeysAsTheUserDoes(QWidget* window, const std::vector<KeyStroke>& keys,
                            const std::function<void()>& pump) {
  if (!Connection()) {
    for (const KeyStroke& key : keys) QueueKey(window, key.key, {}, key.text);
    return true;
  }
  xcb_connection_t* c = Connection();
  const auto id = static_cast<xcb_window_t>(window->window()->winId());
  for (const KeyStroke& key : keys) {
    const xcb_keycode_t code = KeycodeOf(key.keysym);
    if (code == 0) return false;
    for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
      xcb_key_press_event_t event{};
      event.response_type = type;
      event.detail = code;
      event.time = XCB_CURRENT_TIME;
      event.root = Root();
      event.event = id;
      event.child = XCB_NONE;
      event.same_screen = 1;
      xcb_send_event(c, 0, id,
                     type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                     reinterpret_cast<const char*>(&event));
    }
  }
  // A property change after the keys: once Qt has taken it, it has the keys.
  const xcb_atom_t mark = Atom("_GATELREADER_TEST_KEYS_SENT");
  const PropertyChangeSeen seen(id, mark);
  const std::uint32_t value = 1;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, mark, XCB_ATOM_CARDINAL, 32, 1, &value);
  xcb_flush(c);
  const QDeadlineTimer patience(kPatienceMs);
  while (!seen.Seen() && !patience.hasExpired()) {
    pump();
    if (!seen.Seen()) QThread::msleep(1);
  }
  return seen.Seen();
}

bool SettleWithWindowManager(QWidget* window) {
  xcb_connection_t* c = Connection();
  if (!c || !window->windowHandle()) return false;
  LetTheProgramsRequestsThrough();
  // The window manager handles what comes to it in order: once it answers a
  // request for a window of our own, it has handled all that came before.
  static const xcb_window_t probe = [c] {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t id = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    return id;
  }();
  const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
  xcb_delete_property(c, probe, extents);
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = probe;
  request.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(c, 0, Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(c);
  if (!QTest::qWaitFor([&] { return !Values(probe, extents, XCB_ATOM_CARDINAL).empty(); },
                       kPatienceMs)) {
    return false;
  }
  // What it sent the program then is ahead of a change we make now.
  const auto id = static_cast<xcb_window_t>(window->window()->winId());
  const xcb_atom_t mark = Atom("_GATELREADER_TEST_SETTLED");
  const PropertyChangeSeen seen(id, mark);
  const std::uint32_t value = 1;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, mark, XCB_ATOM_CARDINAL, 32, 1, &value);
  xcb_flush(c);
  return QTest::qWaitFor([&] { return seen.Seen(); }, kPatienceMs);
}

bool IconifiedByWindowManager(QWidget* window) {
  if (!Connection() || !window->windowHandle()) return false;
  const xcb_atom_t wmState = Atom("WM_STATE");
  const std::vector<std::uint32_t> state =
      Values(static_cast<xcb_window_t>(window->winId()), wmState, wmState);
  return !state.empty() && state.front() == kIconicState;
}

bool MaximisedByWindowManager(QWidget* window) {
  const std::vector<xcb_atom_t> states = NetWmStates(window);
  const auto has = [&](const char* state) {
    return std::find(states.begin(), states.end(), Atom(state)) != states.end();
  };
  return has("_NET_WM_STATE_MAXIMIZED_HORZ") && has("_NET_WM_STATE_MAXIMIZED_VERT");
}

bool WaitUntilOnTopAndActive(QWidget* window, const std::vector<QWidget*>& windows) {
  return QTest::qWaitFor(
      [&] {
        const std::vector<QWidget*> stacked = StackedBottomToTop(windows);
        return !stacked.empty() && stacked.back() == window &&
               WindowManagersActive(windows) == window && QApplication::activeWindow() == window &&
               window->windowHandle() && window->windowHandle()->isActive();
      },
      kPatienceMs);
}

std::string Names(const std::vector<QWidget*>& windows) {
  std::string names;
  for (const QWidget* window : windows) {
    if (!names.empty()) names += ", ";
    names += window ? window->objectName().toStdString() : std::string("(none)");
  }
  return names;
}

}  // namespace testing_support
