#include "Controls.h"

#include "../rules/BitmapFile.h"
#include "../system/CodePages.h"
#include "../system/Exceptions.h"

#include <algorithm>
#include <cstring>

using rules::DescProperty;

void TControl::SetBounds(int left, int top, int width, int height)
{
    Invalidate();
    bounds_ = RECT{left, top, left + width, top + height};
    Invalidate();
}

void TControl::SetVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    VisibilityChanged();
    owner_.ControlChanged(*this, TControlChange::Visibility);
}

void TControl::Invalidate() const
{
    if (HWND window = owner_.Handle())
        ::InvalidateRect(window, &bounds_, FALSE);
}

void TControl::SetProperty(const DescProperty& property)
{
    const std::string& name = property.name;
    if (name == "Left")
        SetBounds(ScaledValue(property), Top(), Width(), Height());
    else if (name == "Top")
        SetBounds(Left(), ScaledValue(property), Width(), Height());
    else if (name == "Width")
        SetBounds(Left(), Top(), ScaledValue(property), Height());
    else if (name == "Height")
        SetBounds(Left(), Top(), Width(), ScaledValue(property));
    else if (name == "Visible")
        SetVisible(BooleanValue(property));
    else
        TComponent::SetProperty(property);
}

void TGraphicControl::SetProperty(const DescProperty& property)
{
    if (property.name == "OnClick")
        OnClick = NotifyHandler(property);
    else if (property.name == "OnMouseMove")
        OnMouseMove = MouseMoveHandler(property);
    else
        TControl::SetProperty(property);
}

void TShape::SetProperty(const DescProperty& property)
{
    const std::string& name = property.name;
    if (name == "Shape") {
        shape_ = EnumValue<TShapeType>(property, {{"stCircle", TShapeType::stCircle},
                                                  {"stEllipse", TShapeType::stEllipse}});
    } else if (name == "Brush.Color") {
        brushColor_ = IntegerValue(property);
    } else if (name == "Pen.Style") {
        penClear_ = EnumValue<bool>(property, {{"psClear", true}, {"psSolid", false}});
    } else {
        TGraphicControl::SetProperty(property);
    }
}

RECT TShape::FigureRect() const
{
    const int w = penClear_ ? 0 : penWidth_;
    const int x = Left() + w / 2;
    const int y = Top() + w / 2;
    int width = Width() - w + 1;
    int height = Height() - w + 1;
    if (w == 0) {
        --width;
        --height;
    }
    if (shape_ == TShapeType::stCircle) {
        const int side = std::min(width, height);
        const int dx = (width - side) / 2;
        const int dy = (height - side) / 2;
        return RECT{x + dx, y + dy, x + dx + side, y + dy + side};
    }
    return RECT{x, y, x + width, y + height};
}

void TShape::Paint(HDC dc) const
{
    const UniqueBrush brush(::CreateSolidBrush(ColorToRGB(brushColor_)));
    const UniquePen pen(::CreatePen(penClear_ ? PS_NULL : PS_SOLID, penWidth_, ColorToRGB(penColor_)));
    const SelectGuard brushIn(dc, brush.get());
    const SelectGuard penIn(dc, pen.get());
    const RECT box = FigureRect();
    ::Ellipse(dc, box.left, box.top, box.right, box.bottom);
}

const TFont& TLabel::Font() const
{
    return font_ ? *font_ : owner_.Font();
}

void TLabel::SetCaption(std::string caption)
{
    const bool changed = caption != caption_;
    caption_ = std::move(caption);
    AdjustSize();
    Invalidate();
    if (changed)
        owner_.ControlChanged(*this, TControlChange::Caption);
}

void TLabel::SetProperty(const DescProperty& property)
{
    const std::string& name = property.name;
    if (name == "Caption") {
        caption_ = StringValue(property);
    } else if (name == "AutoSize") {
        autoSize_ = BooleanValue(property);
    } else if (name == "Alignment") {
        alignment_ = EnumValue<TAlignment>(property, {{"taCenter", TAlignment::taCenter},
                                                      {"taLeftJustify", TAlignment::taLeftJustify}});
    } else if (name.starts_with("Font.")) {
        if (!font_)
            font_ = owner_.Font();
        if (!font_->SetProperty(PropertyPath(property), name, property.value, owner_.PixelsPerInch()))
            UnknownProperty(property);
    } else {
        TGraphicControl::SetProperty(property);
    }
}

void TLabel::Loaded()
{
    designed_ = BoundsRect();
    AdjustSize();
}

void TLabel::SetDrawingWithoutFont(TDrawWithoutFont draw)
{
    drawWithoutFont_ = draw;
    AdjustSize();
    Invalidate();
}

bool TLabel::DrawsWithoutFont() const
{
    return drawWithoutFont_ && !Font().Installed();
}

RECT TLabel::FontCell() const
{
    const int side = std::abs(Font().Height());
    return RECT{Left(), Top(), Left() + side, Top() + side};
}

SIZE TLabel::TextSize() const
{
    const std::wstring text = AnsiToWide(caption_);
    const ScreenDc screen;
    const SelectGuard fontIn(screen.get(), Font().Handle());
    RECT box{0, 0, 0, 0};
    ::DrawTextW(screen.get(), text.c_str(), static_cast<int>(text.size()), &box,
                DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT);
    return SIZE{box.right, box.bottom};
}

void TLabel::AdjustSize()
{
    if (!autoSize_) {
        FitWidthToText();
        return;
    }
    if (DrawsWithoutFont()) {
        const int side = std::abs(Font().Height());
        SetBounds(Left(), Top(), side, side);
        return;
    }
    const SIZE text = TextSize();
    SetBounds(Left(), Top(), text.cx, text.cy);
}

void TLabel::FitWidthToText()
{
    // Until the description is read there is no design to keep.
    if (!designed_ || DrawsWithoutFont())
        return;
    const RECT& designed = *designed_;
    const int designedWidth = designed.right - designed.left;
    const int textWidth = TextSize().cx;
    if (textWidth <= designedWidth) {
        if (Left() != designed.left || Width() != designedWidth)
            SetBounds(designed.left, Top(), designedWidth, Height());
        return;
    }
    const int clientWidth = owner_.ClientWidth();
    const int width = std::min(textWidth, clientWidth);
    int left = designed.left;
    if (alignment_ == TAlignment::taCenter)
        left -= (width - designedWidth) / 2;
    left = std::clamp(left, 0, std::max(0, clientWidth - width));
    SetBounds(left, Top(), width, Height());
}

void TLabel::Paint(HDC dc) const
{
    if (DrawsWithoutFont()) {
        drawWithoutFont_(dc, FontCell(), Font().Color());
        return;
    }
    const std::wstring text = AnsiToWide(caption_);
    const SelectGuard fontIn(dc, Font().Handle());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, Font().Color());
    RECT box = BoundsRect();
    const UINT alignment = alignment_ == TAlignment::taCenter ? DT_CENTER : DT_LEFT;
    // Captions are shown as written: an '&' is a character, not a mnemonic.
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_EXPANDTABS | DT_NOPREFIX | alignment);
}

void TImage::SetProperty(const DescProperty& property)
{
    if (property.name != "Picture.Data") {
        TGraphicControl::SetProperty(property);
        return;
    }
    bitmapFile_ = BytesValue(property);
    // Drawing reads headers, colour table and rows as they say: a picture
    // that does not hold them all is refused before it is ever drawn.
    if (const std::string fault = rules::BitmapFileFault(bitmapFile_); !fault.empty())
        throw EComponentError(PropertyPath(property) + ": " + fault);
    // The headers lie at byte offsets the structures' alignment does not
    // allow: copied out into aligned storage.
    BITMAPFILEHEADER file;
    std::memcpy(&file, bitmapFile_.data(), sizeof file);
    const size_t infoSize = file.bfOffBits - sizeof file;
    infoStorage_.assign((infoSize + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    std::memcpy(infoStorage_.data(), bitmapFile_.data() + sizeof file, infoSize);
    bits_ = bitmapFile_.data() + file.bfOffBits;
}

const BITMAPINFO* TImage::Info() const
{
    return infoStorage_.empty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(infoStorage_.data());
}

void TImage::Loaded()
{
    // The image takes the picture's size, scaled with the rest of the form.
    if (const BITMAPINFO* info = Info())
        SetBounds(Left(), Top(), owner_.Scale(info->bmiHeader.biWidth),
                  owner_.Scale(std::abs(info->bmiHeader.biHeight)));
}

void TImage::Paint(HDC dc) const
{
    const BITMAPINFO* info = Info();
    if (!info)
        return;
    const int width = info->bmiHeader.biWidth;
    const int height = std::abs(info->bmiHeader.biHeight);
    ::SetStretchBltMode(dc, HALFTONE);
    ::StretchDIBits(dc, Left(), Top(), Width(), Height(), 0, 0, width, height, bits_, info, DIB_RGB_COLORS,
                    SRCCOPY);
}
