/*
 * xwatch: starts a program and times it as seen on the X display.
 *
 *   xwatch [options] -- COMMAND ARGS...
 *
 *   -n NAME        the program's top-level X window: the first one mapped
 *                  whose name starts with NAME
 *   -p X,Y,RRGGBB  first paint: the pixel at X,Y of that window shows RRGGBB
 *   -d X,Y,RRGGBB  finished view: that pixel shows RRGGBB (after the paint)
 *   -t TEXT        finished view: the window's name contains TEXT
 *   -f PATH:SIZE   finished view: PATH exists with SIZE bytes (repeatable)
 *   -x             finished when the program ends by itself
 *   -T SECONDS     give up after this long (default 30)
 * With -x, -n and -p may be left out: a program that shows no window (an
 * installer's silent run) is finished when it ends, with the -f files in
 * place; paint_ms is then -1.
 * XWATCH_DEBUG=1 in the environment logs every X event to stderr.
 *
 * Time zero is taken with CLOCK_MONOTONIC just before fork(). The watcher
 * waits in poll() on the X connection and on a pidfd of the child, and
 * wakes at least every millisecond to look at files and memory:
 *   - every DAMAGE event (any drawing on the screen; a damage object on the
 *     root window sees drawing into all its children) and every tick reads
 *     the one pixel with XGetImage. The paint's time is that of the first
 *     drawing that covers the pixel when the pixel then shows the colour
 *     (else of the read that saw it); if the window is gone before the
 *     pixel could be read (a program that ends right after painting), the
 *     time of that drawing, reported as paint_seen=damage;
 *   - the program's end is seen through its pidfd at once.
 * When the finished view is reached, the program is killed (SIGKILL) unless
 * it ended by itself, and reaped with wait4(): ru_maxrss is the peak resident
 * set of the process (a max over its exec chain: the Wine loader, wine64 or
 * the 32-bit wine, runs a Windows program in the pid it was started as; under
 * qemu-user that pid is the emulator's, which counts). VmHWM from
 * /proc/PID/status is sampled every tick as a cross-check.
 *
 * Prints key=value lines: paint_ms, done_ms, maxrss_kb, hwm_kb, ended
 * (self|killed|timeout), paint_seen (pixel|damage), getimage_us (mean cost of one pixel read), tick_ms
 * (mean time between two wake-ups), exe (what the pid ran when the window
 * appeared, from /proc/PID/exe: shows which loader, or an emulator, ran it;
 * with no window watched, the last it ran before it ended), exit_code (the
 * program's, or 128+N for signal N: a killed one is 137), mapped (top-level
 * windows mapped while the program ran, whoever mapped them: 0 shows that a
 * silent run showed nothing).
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct pixel_goal { int set, x, y; unsigned long rgb; };
struct file_goal { const char* path; long long size; };

static Display* dpy;
static Window root;
static Visual* visual;
static double t0;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignore_x_errors(Display* d, XErrorEvent* e)
{
    (void)d; (void)e;  /* a window that went away between event and request */
    return 0;
}

static int parse_pixel(const char* s, struct pixel_goal* g)
{
    g->set = sscanf(s, "%d,%d,%lx", &g->x, &g->y, &g->rgb) == 3;
    return g->set;
}

static unsigned long channel(unsigned long v, unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) { mask >>= 1; shift++; }
    return ((v >> shift) & mask) * 255 / (mask ? mask : 1);
}

/* The colour at root coordinates, or ~0 if it cannot be read. */
static unsigned long read_pixel(int x, int y)
{
    XImage* img = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return ~0UL;
    unsigned long v = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return channel(v, visual->red_mask) << 16 | channel(v, visual->green_mask) << 8
         | channel(v, visual->blue_mask);
}

static long read_hwm_kb(pid_t pid)
{
    char path[64], buf[4096];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return -1;
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0)
        return -1;
    buf[n] = 0;
    char* p = strstr(buf, "VmHWM:");
    return p ? strtol(p + 6, NULL, 10) : -1;
}

/* The binary the process runs, or "?"; no spaces, for measure.sh's one line. */
static void read_exe(pid_t pid, char* out, size_t size)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/exe", (int)pid);
    ssize_t n = readlink(path, out, size - 1);
    if (n <= 0)
        n = snprintf(out, size, "?");
    out[n] = 0;
    for (char* c = out; *c; c++)
        if (*c == ' ') *c = '_';
}

static int files_ready(const struct file_goal* files, int count)
{
    /* The last one first: it is written last. */
    for (int i = count - 1; i >= 0; i--) {
        struct stat st;
        if (stat(files[i].path, &st) != 0 || st.st_size != files[i].size)
            return 0;
    }
    return 1;
}

static int name_has(Window w, const char* text, int prefix)
{
    char* name = NULL;
    if (!XFetchName(dpy, w, &name) || !name)
        return 0;
    int ok = prefix ? strncmp(name, text, strlen(text)) == 0 : strstr(name, text) != NULL;
    XFree(name);
    return ok;
}

int main(int argc, char** argv)
{
    const char* win_name = NULL;
    const char* done_text = NULL;
    struct pixel_goal paint = {0}, done_px = {0};
    struct file_goal files[64];
    int nfiles = 0, done_on_exit = 0;
    double timeout_ms = 30000;
    int opt;
    while ((opt = getopt(argc, argv, "+n:p:d:t:f:xT:")) != -1) {
        switch (opt) {
        case 'n': win_name = optarg; break;
        case 'p': if (!parse_pixel(optarg, &paint)) return 2; break;
        case 'd': if (!parse_pixel(optarg, &done_px)) return 2; break;
        case 't': done_text = optarg; break;
        case 'f': {
            char* colon = strrchr(optarg, ':');
            if (!colon || nfiles == 64) return 2;
            *colon = 0;
            files[nfiles].path = optarg;
            files[nfiles++].size = atoll(colon + 1);
            break;
        }
        case 'x': done_on_exit = 1; break;
        case 'T': timeout_ms = atof(optarg) * 1e3; break;
        default: return 2;
        }
    }
    if (optind >= argc || (win_name && !paint.set) || (!win_name && (paint.set || !done_on_exit))) {
        fprintf(stderr, "usage: xwatch -n NAME -p X,Y,RRGGBB [-d X,Y,RRGGBB] [-t TEXT] "
                        "[-f PATH:SIZE]... [-x] [-T S] -- COMMAND ARGS...\n"
                        "       xwatch -x [-f PATH:SIZE]... [-T S] -- COMMAND ARGS...\n");
        return 2;
    }

    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xwatch: no display\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_errors);
    root = DefaultRootWindow(dpy);
    visual = DefaultVisual(dpy, DefaultScreen(dpy));
    int dmg_event, dmg_error;
    if (!XDamageQueryExtension(dpy, &dmg_event, &dmg_error)) {
        fprintf(stderr, "xwatch: no DAMAGE extension\n");
        return 2;
    }
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XDamageCreate(dpy, root, XDamageReportRawRectangles);

    /* The cost of one pixel read, i.e. what a paint check adds. */
    double a = now_ms();
    for (int i = 0; i < 200; i++)
        read_pixel(0, 0);
    double getimage_us = (now_ms() - a) * 1e3 / 200;
    XSync(dpy, False);

    t0 = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        close(ConnectionNumber(dpy));
        execvp(argv[optind], argv + optind);
        _exit(127);
    }
    if (pid < 0)
        return 2;
    int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);

    Window target = 0;
    int wx = 0, wy = 0;
    double paint_ms = -1, done_ms = -1, damage_ms = -1;
    int target_gone = 0, paint_by_damage = 0;
    long hwm = -1, ticks = 0;
    int ended_self = 0, mapped = 0;
    double last_hwm = -1;
    int debug = getenv("XWATCH_DEBUG") != NULL;
    char exe[256] = "?";

    for (;;) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && ev.xmap.event == root)
                mapped++;
            if (ev.type == MapNotify && !target && win_name) {
                Window w = ev.xmap.window;
                if (name_has(w, win_name, 1)) {
                    XWindowAttributes at;
                    if (XGetWindowAttributes(dpy, w, &at)) {
                        target = w;
                        wx = at.x + at.border_width;
                        wy = at.y + at.border_width;
                        XSelectInput(dpy, w, PropertyChangeMask);
                        read_exe(pid, exe, sizeof exe);
                    }
                } else {
                    XSelectInput(dpy, w, PropertyChangeMask);
                }
            } else if (ev.type == dmg_event + XDamageNotify && target && paint_ms < 0
                       && damage_ms < 0) {
                /* Drawing that covers the pixel: the paint, if the pixel
                   then shows the colour. */
                XDamageNotifyEvent* d = (XDamageNotifyEvent*)&ev;
                int px = wx + paint.x, py = wy + paint.y;
                if (px >= d->area.x && px < d->area.x + d->area.width && py >= d->area.y
                    && py < d->area.y + d->area.height)
                    damage_ms = now_ms() - t0;
            } else if ((ev.type == UnmapNotify && ev.xunmap.window == target)
                       || (ev.type == DestroyNotify && ev.xdestroywindow.window == target)) {
                target_gone = 1;
            } else if (ev.type == ConfigureNotify && ev.xconfigure.window == target) {
                wx = ev.xconfigure.x + ev.xconfigure.border_width;
                wy = ev.xconfigure.y + ev.xconfigure.border_width;
            } else if (ev.type == PropertyNotify && !target && win_name) {
                /* A name set after mapping. */
                Window w = ev.xproperty.window;
                XWindowAttributes at;
                if (name_has(w, win_name, 1) && XGetWindowAttributes(dpy, w, &at)
                    && at.map_state == IsViewable) {
                    target = w;
                    wx = at.x + at.border_width;
                    wy = at.y + at.border_width;
                    read_exe(pid, exe, sizeof exe);
                }
            }
            if (debug) {
                double t = now_ms() - t0;
                if (ev.type == dmg_event + XDamageNotify) {
                    XDamageNotifyEvent* d = (XDamageNotifyEvent*)&ev;
                    fprintf(stderr, "%9.3f damage %dx%d+%d+%d\n", t, d->area.width, d->area.height,
                            d->area.x, d->area.y);
                } else {
                    fprintf(stderr, "%9.3f event %d window 0x%lx\n", t, ev.type, ev.xany.window);
                }
            }
            /* Damage and name changes only wake the loop: it looks below. */
        }

        double t = now_ms();
        int exited = 0;
        if (pidfd >= 0) {
            struct pollfd p = {pidfd, POLLIN, 0};
            exited = poll(&p, 1, 0) > 0;
        } else {
            exited = kill(pid, 0) != 0;
        }
        if (t - last_hwm >= 1 && !exited) {
            long h = read_hwm_kb(pid);
            if (h > hwm) hwm = h;
            last_hwm = t;
            /* With no window to mark the moment, what the pid runs is read
               while it runs; a read that fails (it just ended) keeps the
               last one. */
            if (!win_name) {
                char now_exe[sizeof exe];
                read_exe(pid, now_exe, sizeof now_exe);
                if (strcmp(now_exe, "?") != 0)
                    strcpy(exe, now_exe);
            }
        }
        if (target && paint_ms < 0) {
            if (!target_gone) {
                if (read_pixel(wx + paint.x, wy + paint.y) == paint.rgb)
                    paint_ms = damage_ms >= 0 ? damage_ms : now_ms() - t0;
                else
                    damage_ms = -1;  /* that drawing put another colour there */
            } else if (damage_ms >= 0) {
                /* The window went before its pixel could be read (a program
                   that ends right after painting): its drawing is the paint. */
                paint_ms = damage_ms;
                paint_by_damage = 1;
            }
        }
        if ((paint_ms >= 0 || !win_name) && done_ms < 0) {
            int ok = 1;
            if (nfiles && !files_ready(files, nfiles)) ok = 0;
            if (ok && done_px.set && read_pixel(wx + done_px.x, wy + done_px.y) != done_px.rgb) ok = 0;
            if (ok && done_text && !name_has(target, done_text, 0)) ok = 0;
            if (ok && done_on_exit && !exited) ok = 0;
            if (ok)
                done_ms = (done_on_exit ? t : now_ms()) - t0;
        }
        if (exited) {
            ended_self = 1;
            if (done_on_exit && (paint_ms >= 0 || !win_name) && done_ms < 0
                && (!nfiles || files_ready(files, nfiles)))
                done_ms = t - t0;
            break;
        }
        if (done_ms >= 0 || t - t0 > timeout_ms)
            break;

        struct pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {pidfd, POLLIN, 0}};
        poll(fds, pidfd >= 0 ? 2 : 1, 1);
        ticks++;
    }

    double elapsed = now_ms() - t0;
    const char* ended = ended_self ? "self" : done_ms >= 0 ? "killed" : "timeout";
    if (!ended_self)
        kill(pid, SIGKILL);
    int status;
    struct rusage ru;
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {}
    int exit_code = WIFEXITED(status) ? WEXITSTATUS(status)
                  : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    printf("paint_ms=%.3f\ndone_ms=%.3f\nmaxrss_kb=%ld\nhwm_kb=%ld\nended=%s\n"
           "paint_seen=%s\ngetimage_us=%.1f\ntick_ms=%.3f\nexe=%s\nexit_code=%d\nmapped=%d\n",
           paint_ms, done_ms, ru.ru_maxrss, hwm, ended, paint_by_damage ? "damage" : "pixel",
           getimage_us,
           ticks ? elapsed / ticks : 0.0, exe, exit_code, mapped);
    return done_ms >= 0 ? 0 : 1;
}
