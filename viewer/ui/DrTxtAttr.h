#pragma once

#include <QString>

class QPainter;
class QRect;

namespace viewer {

// Draws a status text into the box on the button-face colour: "{B+}", "{B-}",
// "{I±}", "{U±}" and "{C±}" switch bold, italic, underline and strike-out; a
// code with "S" draws an engraved separator. A "{" without its "}" starts plain
// text. Returns the x after the last text.
int DrawAttributedLine(QPainter &painter, const QRect &box, const QString &text);

}  // namespace viewer
