// Starts the shell, waits for its window to show the page, saves a screenshot, closes the window
// and reports the shell's exit code:
//   veltrano-window-probe <shell> <title> <width> <height> <page colour rrggbb> <screenshot.ppm>
// Prints one line per finding; exits 0 only when every check held.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Reads at most 1024 units of 32 bits, so 4096 bytes. A window without the property, or with one
// of another type, gives an empty title.
std::string window_title(Display* display, Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count;
  unsigned long after;
  unsigned char* data = nullptr;
  std::string title;
  // Success only means that the request worked. An absent property succeeds as well and leaves
  // data null, hence the second test.
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

// Looks at direct children of the root only, so it needs a display where no window manager puts
// windows inside frames of its own.
std::optional<Window> find_window(Display* display, Window root, const std::string& title) {
  Window parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    // A window that exists but is not yet mapped is passed over, so finding one means that it is
    // on show.
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable && window_title(display, children[i]) == title) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

// Three bytes for each pixel, row by row from the top, which is the layout a binary PPM takes.
// When the capture fails, rgb is empty although the size is set.
struct Shot {
  int width = 0;
  int height = 0;
  std::string rgb;
};

Shot screenshot(Display* display, Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  Shot shot{attributes.width, attributes.height, {}};
  XImage* image =
      XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return shot;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Expects red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: pixel 0x1a2b3c is
      // stored as 1a, 2b, 3c.
      shot.rgb += static_cast<char>((pixel >> 16) & 0xff);
      shot.rgb += static_cast<char>((pixel >> 8) & 0xff);
      shot.rgb += static_cast<char>(pixel & 0xff);
    }
  }
  XDestroyImage(image);
  return shot;
}

// Share of the pixels within a small distance of the colour.
double share_of_colour(const Shot& shot, unsigned colour) {
  // A failed capture counts as no match; going on would divide by zero below.
  if (shot.rgb.empty()) return 0;
  // Splits the colour into channels: 0x0f766e gives 15, 118 and 110.
  const int want[3] = {static_cast<int>(colour >> 16), static_cast<int>((colour >> 8) & 0xff),
                       static_cast<int>(colour & 0xff)};
  std::size_t matching = 0;
  for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
    bool close = true;
    for (int c = 0; c < 3; ++c) {
      // Plain char may be signed, and 0xf0 would then read as -16, so the cast comes first. Each
      // channel may be off by 8: for a wanted 100, 92 to 108 match.
      close = close && std::abs(static_cast<unsigned char>(shot.rgb[i + c]) - want[c]) <= 8;
    }
    matching += close ? 1 : 0;
  }
  return static_cast<double>(matching) / static_cast<double>(shot.rgb.size() / 3);
}

// Asks the window to close through the WM_DELETE_WINDOW protocol instead of destroying it, so the
// shell goes through its own closing steps.
void close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // XSendEvent only fills a buffer. The wait that follows in main makes no X calls, so without the
  // flush the request might never leave this process.
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s <shell> <title> <width> <height> <rrggbb> <out.ppm>\n",
                 argv[0]);
    return 2;
  }
  const std::string title = argv[2];
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  const unsigned colour = static_cast<unsigned>(std::strtoul(argv[5], nullptr, 16));

  const auto started = Clock::now();
  const pid_t shell = fork();
  if (shell == 0) {
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the exit handlers and buffers copied from the
    // parent, and 127 is the shells' usual code for a command that could not be run.
    _exit(127);
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::printf("cannot open the display\n");
    kill(shell, SIGKILL);
    return 1;
  }

  // Waits for the window to show the page; the limit only bounds a hung start.
  std::optional<Window> window;
  Shot shot;
  double share = 0;
  std::optional<double> shown_after;
  const auto deadline = started + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    // With WNOHANG the call returns 0 while the shell runs and its process id once it has ended.
    if (waitpid(shell, nullptr, WNOHANG) == shell) {
      std::printf("the shell ended before its window showed the page\n");
      return 1;
    }
    window = find_window(display, DefaultRootWindow(display), title);
    // Records the first sighting only; later rounds find the same window again while the page is
    // still loading.
    if (window && !shown_after) {
      shown_after = std::chrono::duration<double>(Clock::now() - started).count();
    }
    if (window) {
      shot = screenshot(display, *window);
      share = share_of_colour(shot, colour);
      // More than half is enough, so text and pictures on the page do not spoil the match.
      if (share > 0.5) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // If the loop ran into its deadline, this is just the time waited, about 60 s.
  const double painted = std::chrono::duration<double>(Clock::now() - started).count();
  bool ok = true;
  if (!window) {
    std::printf("no window titled \"%s\" appeared\n", title.c_str());
    kill(shell, SIGKILL);
    return 1;
  }
  std::printf("window \"%s\" %dx%d, shown after %.3f s, page painted after %.3f s\n", title.c_str(),
              shot.width, shot.height, shown_after.value_or(0), painted);
  // A wrong size or colour only clears ok, so the screenshot, the memory figure and the closing
  // test still follow.
  if (shot.width != width || shot.height != height) {
    std::printf("expected a %dx%d window\n", width, height);
    ok = false;
  }
  std::printf("%.1f%% of the screenshot shows the page colour %06x\n", share * 100, colour);
  if (share <= 0.5) ok = false;
  std::ofstream ppm(argv[6], std::ios::binary);
  ppm << "P6\n" << shot.width << " " << shot.height << "\n255\n" << shot.rgb;

  // Read before the window is closed, because the /proc entry goes away with the process.
  std::ifstream status("/proc/" + std::to_string(shell) + "/status");
  for (std::string line; std::getline(status, line);) {
    // rfind with position 0 matches at the start of the line only, and + 6 skips the label
    // "VmRSS:".
    if (line.rfind("VmRSS:", 0) == 0) std::printf("shell resident memory %s\n", line.c_str() + 6);
  }

  close_window(display, *window);
  int wait_status = 0;
  const auto exit_deadline = Clock::now() + std::chrono::seconds(20);
  pid_t ended = 0;
  // 0 means still running. An error gives -1, which also ends the loop and is then reported as a
  // shell that did not end.
  while ((ended = waitpid(shell, &wait_status, WNOHANG)) == 0 && Clock::now() < exit_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ended != shell) {
    std::printf("the shell did not end after its window was closed\n");
    kill(shell, SIGKILL);
    return 1;
  }
  // The exit code has a meaning only if the shell exited by itself, so a death by signal is ruled
  // out first.
  if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
    std::printf("the shell ended with status %d\n", wait_status);
    return 1;
  }
  std::printf("closing the window ended the shell with exit code 0\n");
  XCloseDisplay(display);
  // A clean close does not hide an earlier mismatch in size or colour.
  return ok ? 0 : 1;
}
