// Painting the form: its background and its drawn controls, into any
// device context, and through a buffer onto the screen.
#include "Form.h"

#include <utility>

void TForm::PaintContent(HDC dc) const
{
    const RECT client{0, 0, width_, height_};
    const UniqueBrush background(::CreateSolidBrush(ColorToRGB(color_)));
    ::FillRect(dc, &client, background.get());
    for (const auto& component : components_) {
        const TGraphicControl* control = std::as_const(*component).AsGraphicControl();
        if (!control || !control->Visible())
            continue;
        const int saved = ::SaveDC(dc);
        const RECT& bounds = control->BoundsRect();
        ::IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        control->Paint(dc);
        ::RestoreDC(dc, saved);
    }
}

void TForm::OnPaint()
{
    const PaintGuard paint(window_.get());
    // Paint off screen first so that the drawn controls do not flicker.
    const UniqueMemoryDc memory(::CreateCompatibleDC(paint.dc()));
    const UniqueBitmap buffer(::CreateCompatibleBitmap(paint.dc(), width_, height_));
    {
        const SelectGuard bufferIn(memory.get(), buffer.get());
        PaintContent(memory.get());
        ::BitBlt(paint.dc(), 0, 0, width_, height_, memory.get(), 0, 0, SRCCOPY);
    }
}
