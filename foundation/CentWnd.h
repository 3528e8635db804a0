#pragma once

class QWidget;

// Centres window over owner's rectangle (frame included), or over the primary
// screen when owner is null, then keeps it on the screen: moved left or up so that
// it does not pass the screen's right or bottom edge, and never to a negative
// position. The size stays. Nothing happens for a null window.
void CenterWindow(QWidget *owner, QWidget *window);
