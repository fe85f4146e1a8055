// The main window's look: its rounded outline and the title bar gradient.
#pragma once

#include "platform/Types.h"

class QWidget;
class TCanvas;

// Clips window to the rounded rectangle (x1, y1)-(x2, y2) with corner
// ellipses cornerWidth × cornerHeight, and redraws it.
void SetRoundRegion(int X1, int Y1, int X2, int Y2, int CornerWidth, int CornerHeight, QWidget *Wnd);

// The title and menu bars' colour.
inline constexpr TColor BarColor = 16740721;
// The client width the main window opens with, which the title bar's
// buttons are placed against.
inline constexpr int DesignedWidth = 671;

// Clips the main window to its rounded outline at its current size.
void SetRoundRegion(QWidget *Form);

// Paints 512 vertical bands over columns 0..Width-1 and rows 0..Height-1:
// black rising to pure green in the middle and falling back to black. The
// brush is left black.
void DrawGradient(TCanvas &Canvas, int Width, int Height);

// Round to nearest with ties to even, as the band edges need.
int RoundHalfEven(double value);
