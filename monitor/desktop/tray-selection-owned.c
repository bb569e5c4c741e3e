/* Exits 0 once some program owns the X selection named by its argument
 * (a system tray owns _NET_SYSTEM_TRAY_S0), 1 otherwise. */
#include <X11/Xlib.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    Display *display = XOpenDisplay(NULL);
    if (!display) return 1;
    Atom selection = XInternAtom(display, argv[1], False);
    int owned = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return owned ? 0 : 1;
}
