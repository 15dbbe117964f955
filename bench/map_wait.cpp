// Starts a program and prints the milliseconds from its launch until a
// top-level window with the given name is mapped on the X display, then ends
// the program with SIGTERM.
//
//   map_wait TIMEOUT_MS NAME PROGRAM [ARGS...]
//
// Exits 0 after printing the time, 1 when the window was not mapped within
// TIMEOUT_MS or the program exited first, 3 when a signal ended it first (an
// abort), 2 on a usage or display error. With
// MAP_WAIT_KEEP=1 the program is left running and its pid is printed after
// the time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string WindowName(Display* display, Window window) {
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  for (Atom property : {netName, static_cast<Atom>(XA_WM_NAME)}) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False,
                           property == netName ? utf8 : AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
      std::string name(reinterpret_cast<char*>(data), items);
      XFree(data);
      if (!name.empty()) return name;
    }
  }
  return {};
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TIMEOUT_MS NAME PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const double timeoutMs = std::atof(argv[1]);
  const std::string wanted = argv[2];
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "map_wait: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignoreErrors);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = NowMs();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execvp(argv[3], argv + 3);
    std::perror("map_wait: exec");
    _exit(127);
  }

  const auto finish = [&](int status) {
    if (status != 0 || !std::getenv("MAP_WAIT_KEEP")) {
      kill(child, SIGTERM);
      for (int i = 0; i < 100 && waitpid(child, nullptr, WNOHANG) == 0; ++i) usleep(50000);
      if (waitpid(child, nullptr, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
      }
    }
    XCloseDisplay(display);
    return status;
  };

  // Windows that were mapped before their name was set are watched for it.
  const int fd = ConnectionNumber(display);
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      Window candidate = 0;
      if (event.type == MapNotify) {
        candidate = event.xmap.window;
        XSelectInput(display, candidate, PropertyChangeMask);
      } else if (event.type == PropertyNotify) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, event.xproperty.window, &attributes) &&
            attributes.map_state == IsViewable)
          candidate = event.xproperty.window;
      }
      if (candidate && WindowName(display, candidate) == wanted) {
        const double elapsed = NowMs() - start;
        if (std::getenv("MAP_WAIT_KEEP"))
          std::printf("%.1f %d\n", elapsed, static_cast<int>(child));
        else
          std::printf("%.1f\n", elapsed);
        std::fflush(stdout);
        return finish(0);
      }
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      if (WIFSIGNALED(status))
        std::fprintf(stderr, "map_wait: the program was killed by signal %d before mapping \"%s\"\n",
                     WTERMSIG(status), wanted.c_str());
      else
        std::fprintf(stderr, "map_wait: the program ended with status %d before mapping \"%s\"\n",
                     WEXITSTATUS(status), wanted.c_str());
      XCloseDisplay(display);
      return WIFSIGNALED(status) ? 3 : 1;
    }
    const double left = timeoutMs - (NowMs() - start);
    if (left <= 0) {
      std::fprintf(stderr, "map_wait: no window \"%s\" mapped within %.0f ms\n", wanted.c_str(), timeoutMs);
      return finish(1);
    }
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, left < 50 ? static_cast<int>(left) + 1 : 50);
  }
}
