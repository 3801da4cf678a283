#pragma once

class QWindow;

namespace ilvo {

// On X11 a window minimised by the program carries "start minimised" in its
// window-manager hints until Qt next changes its state. Window managers that
// take a hidden window's state away (metacity, mutter, xfwm4) leave Qt
// believing the window normal, so Qt never rewrites the hint, and the next
// show maps the window minimised: the listener asks for the window and gets
// nothing. Marks a hidden window to be mapped in the normal state; elsewhere,
// and for a window with no native window yet, this does nothing.
void mapInNormalState(QWindow *window);

} // namespace ilvo
