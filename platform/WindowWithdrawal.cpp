#include "platform/WindowWithdrawal.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

constexpr std::uint32_t kWithdrawnState = 0;

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t WmStateAtom(xcb_connection_t* connection) {
  static xcb_connection_t* known = nullptr;
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (known != connection) {
    constexpr char kName[] = "WM_STATE";
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(kName), kName), nullptr));
    atom = reply ? reply->atom : XCB_ATOM_NONE;
    known = connection;
  }
  return atom;
}

// Whether the window manager holds `window`: it gives every window it manages
// a WM_STATE, and removes it or sets it withdrawn when it lets the window go.
bool HeldByWindowManager(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_atom_t wmState = WmStateAtom(connection);
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, wmState, wmState, 0, 1), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE || xcb_get_property_value_length(reply.get()) < 4) {
    return false;
  }
  std::uint32_t state = 0;
  std::memcpy(&state, xcb_get_property_value(reply.get()), sizeof state);
  return state != kWithdrawnState;
}

}  // namespace

WithdrawalWatch::WithdrawalWatch(QWidget* window) : QObject(window), window_(window) {
  if (Connection()) QCoreApplication::instance()->installNativeEventFilter(this);
}

WithdrawalWatch::~WithdrawalWatch() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void WithdrawalWatch::ShowWhenLetGo(const std::function<void()>& show, int waitMs) {
  xcb_connection_t* connection = Connection();
  const WId id = window_ ? window_->internalWinId() : 0;
  if (!connection || !id || loop_) {
    show();
    return;
  }
  const auto window = static_cast<xcb_window_t>(id);
  // With the server held, the window manager cannot take the window between
  // the look and the map, which goes out on this same connection.
  xcb_grab_server(connection);
  if (!HeldByWindowManager(connection, window)) {
    show();
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    return;
  }
  xcb_ungrab_server(connection);
  xcb_flush(connection);
  QEventLoop loop;
  loop_ = &loop;
  awaited_ = id;
  QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
  // The user's input waits with the window; the window manager's answer does not.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  loop_ = nullptr;
  awaited_ = 0;
  // A window manager that never answers must not keep the window off for good.
  show();
}

bool WithdrawalWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (!loop_ || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
  const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
  xcb_connection_t* connection = Connection();
  if (!connection || notify->window != awaited_ || notify->atom != WmStateAtom(connection)) {
    return false;
  }
  if (notify->state == XCB_PROPERTY_DELETE || !HeldByWindowManager(connection, notify->window)) {
    loop_->quit();
  }
  return false;
}

}  // namespace platform
