// How long windows go without answering, measured from outside: _NET_WM_PING
// round trips, one at a time to each window, the next sent 1 ms after the
// answer. A window answers a ping from its event loop, so the longest round
// trip is the longest time its program's main thread was away from that loop.
//
//   freeze_probe TITLE...
//
// On a bare X server a window sends its answer to the root window, to the
// clients that redirect the root's children; so the probe takes that role (it
// exits 3 when another client, a window manager, holds it) and passes every
// map, configure and circulate request through as asked. It pings the mapped
// top-level windows whose name is one of the TITLEs (the first one found for
// each), looks for them again when they are gone, and reads commands on its
// standard input, one a line:
//
//   mark NAME   ends the segment running, if any, and starts the segment NAME
//   end         ends the segment running
//   quit        ends the segment running and exits (as does the input's end)
//
// It prints, as lines on its standard output:
//
//   found TITLE WINDOW          a window is pinged from now on
//   gone TITLE                  it was destroyed or unmapped
//   segment NAME TITLE MAX_MS P99_MS MEDIAN_MS ANSWERS
//
// one segment line for each TITLE at the segment's end; MAX_MS is the longest
// time the window went without answering inside the segment: its longest
// round trip, or the age of a ping still unanswered at the end (the part of a
// round trip before the segment's start is not counted). P99 and the median
// are those of the round trips answered in the segment. ANSWERS 0 means that
// the window was never pinged in the segment (not found).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Target {
  std::string title;
  Window window = 0;
  bool waiting = false;  // a ping is out
  unsigned long serial = 0;
  Clock::time_point sent{};
  Clock::time_point nextPing{};
  std::vector<double> trips;  // of the segment running
  double longest = 0;
};

bool redirectRefused = false;
int IgnoreErrors(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) redirectRefused = true;
  return 0;
}

class Probe {
 public:
  Probe(Display* display, std::vector<std::string> titles)
      : display_(display),
        root_(DefaultRootWindow(display)) {
    for (std::string& title : titles) {
      Target target;
      target.title = std::move(title);
      targets_.push_back(std::move(target));
    }
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    ping_ = XInternAtom(display_, "_NET_WM_PING", False);
    netName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
  }

  bool TakeTheRoot() {
    XSelectInput(display_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display_, False);
    return !redirectRefused;
  }

  int Run() {
    Scan();
    std::string input;
    for (;;) {
      const Clock::time_point now = Clock::now();
      int timeout = 100;
      for (const Target& t : targets_)
        if (t.window && !t.waiting)
          timeout = std::min(timeout, std::max(0, static_cast<int>(Ms(t.nextPing - now)) + 1));
      XFlush(display_);
      if (XPending(display_) == 0) {
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {0, POLLIN, 0}};
        poll(fds, stdinOpen_ ? 2 : 1, timeout);
        if (stdinOpen_ && (fds[1].revents & (POLLIN | POLLHUP))) {
          char buffer[512];
          ssize_t n = read(0, buffer, sizeof buffer);
          if (n <= 0) return Finish();
          input.append(buffer, n);
          for (size_t line; (line = input.find('\n')) != std::string::npos;) {
            std::string command = input.substr(0, line);
            input.erase(0, line + 1);
            if (!Command(command)) return Finish();
          }
        }
      }
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        Handle(event);
      }
      if (searching_ && Clock::now() >= nextScan_) Scan();
      const Clock::time_point later = Clock::now();
      for (Target& t : targets_)
        if (t.window && !t.waiting && later >= t.nextPing) Ping(t);
    }
  }

 private:
  int Finish() {
    EndSegment();
    return 0;
  }

  bool Command(const std::string& line) {
    if (line.rfind("mark ", 0) == 0) {
      EndSegment();
      segment_ = line.substr(5);
      segmentStart_ = Clock::now();
      for (Target& t : targets_) {
        t.trips.clear();
        t.longest = 0;
      }
    } else if (line == "end") {
      EndSegment();
    } else if (line == "quit") {
      return false;
    } else if (!line.empty()) {
      std::fprintf(stderr, "freeze_probe: unknown command \"%s\"\n", line.c_str());
    }
    return true;
  }

  void EndSegment() {
    if (segment_.empty()) return;
    const Clock::time_point now = Clock::now();
    for (Target& t : targets_) {
      double longest = t.longest;
      if (t.window && t.waiting) longest = std::max(longest, Ms(now - std::max(t.sent, segmentStart_)));
      std::vector<double> trips = t.trips;
      std::sort(trips.begin(), trips.end());
      const auto at = [&trips](double q) {
        return trips.empty() ? 0.0 : trips[std::min(trips.size() - 1, static_cast<size_t>(q * trips.size()))];
      };
      std::printf("segment %s %s %.1f %.1f %.1f %zu\n", segment_.c_str(), Printable(t.title).c_str(), longest,
                  at(0.99), at(0.5), trips.size());
    }
    std::fflush(stdout);
    segment_.clear();
  }

  static std::string Printable(std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
  }

  void Handle(const XEvent& event) {
    switch (event.type) {
      case MapRequest:
        XMapWindow(display_, event.xmaprequest.window);
        searching_ = true;
        nextScan_ = Clock::now();
        break;
      case ConfigureRequest: {
        const XConfigureRequestEvent& r = event.xconfigurerequest;
        XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
        XConfigureWindow(display_, r.window, static_cast<unsigned>(r.value_mask), &changes);
        break;
      }
      case CirculateRequest:
        if (event.xcirculaterequest.place == PlaceOnTop)
          XRaiseWindow(display_, event.xcirculaterequest.window);
        else
          XLowerWindow(display_, event.xcirculaterequest.window);
        break;
      case UnmapNotify: Lost(event.xunmap.window); break;
      case DestroyNotify: Lost(event.xdestroywindow.window); break;
      case ClientMessage: {
        const XClientMessageEvent& m = event.xclient;
        if (m.window != root_ || m.message_type != protocols_ || static_cast<Atom>(m.data.l[0]) != ping_)
          break;
        for (Target& t : targets_) {
          if (!t.waiting || static_cast<Window>(m.data.l[2]) != t.window ||
              static_cast<unsigned long>(m.data.l[1]) != t.serial)
            continue;
          const Clock::time_point now = Clock::now();
          t.waiting = false;
          t.nextPing = now + std::chrono::milliseconds(1);
          if (!segment_.empty()) {
            const double trip = Ms(now - t.sent);
            t.trips.push_back(trip);
            t.longest = std::max(t.longest, Ms(now - std::max(t.sent, segmentStart_)));
          }
        }
        break;
      }
      default: break;
    }
  }

  void Lost(Window window) {
    for (Target& t : targets_) {
      if (t.window != window) continue;
      t.window = 0;
      t.waiting = false;
      std::printf("gone %s\n", Printable(t.title).c_str());
      std::fflush(stdout);
      searching_ = true;
    }
  }

  void Ping(Target& t) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = t.window;
    event.xclient.message_type = protocols_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping_);
    event.xclient.data.l[1] = static_cast<long>(++serial_);  // in the timestamp's place
    event.xclient.data.l[2] = static_cast<long>(t.window);
    XSendEvent(display_, t.window, False, NoEventMask, &event);
    XFlush(display_);
    t.serial = serial_;
    t.sent = Clock::now();
    t.waiting = true;
  }

  std::string NameOf(Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display_, window, netName_, 0, 1024, False, utf8_, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      name.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
      if (!name.empty()) return name;
    }
    char* fetched = nullptr;
    if (XFetchName(display_, window, &fetched) && fetched) {
      name = fetched;
      XFree(fetched);
    }
    return name;
  }

  bool Pingable(Window window) {
    Atom* atoms = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(display_, window, &atoms, &count)) {
      found = std::find(atoms, atoms + count, ping_) != atoms + count;
      XFree(atoms);
    }
    return found;
  }

  // Looks through the mapped top-level windows for the titles not found yet.
  void Scan() {
    searching_ = false;
    nextScan_ = Clock::now() + std::chrono::milliseconds(100);
    Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root_, &rootReturn, &parent, &children, &count)) return;
    for (Target& t : targets_) {
      if (t.window) continue;
      searching_ = true;
      for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
          continue;
        if (NameOf(children[i]) != t.title || !Pingable(children[i])) continue;
        t.window = children[i];
        t.waiting = false;
        t.nextPing = Clock::now();
        std::printf("found %s 0x%lx\n", Printable(t.title).c_str(), t.window);
        std::fflush(stdout);
        break;
      }
    }
    if (children) XFree(children);
  }

  Display* display_;
  Window root_;
  std::vector<Target> targets_;
  Atom protocols_, ping_, netName_, utf8_;
  unsigned long serial_ = 0;
  bool stdinOpen_ = true;
  bool searching_ = true;
  Clock::time_point nextScan_{};
  std::string segment_;
  Clock::time_point segmentStart_{};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TITLE...\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "freeze_probe: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  Probe probe(display, std::vector<std::string>(argv + 1, argv + argc));
  if (!probe.TakeTheRoot()) {
    std::fprintf(stderr, "freeze_probe: another client redirects the root window (a window manager?)\n");
    return 3;
  }
  return probe.Run();
}
