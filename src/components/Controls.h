#pragma once

#include "Component.h"
#include "Graphics.h"

#include <optional>
#include <string>
#include <vector>

// A component with a place in the form: bounds in form pixels and visibility.
class TControl : public TComponent {
public:
    using TComponent::TComponent;

    int Left() const { return bounds_.left; }
    int Top() const { return bounds_.top; }
    int Width() const { return bounds_.right - bounds_.left; }
    int Height() const { return bounds_.bottom - bounds_.top; }
    const RECT& BoundsRect() const { return bounds_; }
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    void SetProperty(const rules::DescProperty& property) override;

protected:
    // Asks the form to paint the control's rectangle again.
    void Invalidate() const;
    virtual void VisibilityChanged() { Invalidate(); }

private:
    RECT bounds_{};
    bool visible_ = true;
};

// A control without a window of its own: the form paints it and routes the
// mouse to it.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;

    virtual void Paint(HDC dc) const = 0;
    TGraphicControl* AsGraphicControl() override { return this; }

    void SetProperty(const rules::DescProperty& property) override;

    TNotifyEvent OnClick;
    TMouseMoveEvent OnMouseMove;
};

// A control with a native window of its own, a child of the form's window:
// it lies above every drawn control and takes the mouse itself.
class TWinControl : public TControl {
public:
    using TControl::TControl;

    // Makes the native window inside the form's window.
    virtual void CreateHandle(HWND parent) = 0;
    TWinControl* AsWinControl() override { return this; }
};

enum class TShapeType { stCircle, stEllipse };

class TShape : public TGraphicControl {
public:
    static constexpr const char* kKind = "TShape";
    using TGraphicControl::TGraphicControl;
    const char* Kind() const override { return kKind; }

    void SetProperty(const rules::DescProperty& property) override;
    void Paint(HDC dc) const override;

    // The box the figure is drawn in, in form pixels.
    RECT FigureRect() const;

private:
    TShapeType shape_ = TShapeType::stEllipse;
    long long brushColor_ = 0xFFFFFF;
    long long penColor_ = 0;
    int penWidth_ = 1;
    bool penClear_ = false;
};

enum class TAlignment { taLeftJustify, taCenter };

class TLabel : public TGraphicControl {
public:
    static constexpr const char* kKind = "TLabel";
    using TGraphicControl::TGraphicControl;
    const char* Kind() const override { return kKind; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);

    // What a label shows in place of its text when its font is not
    // installed, e.g. a symbol of a symbol font drawn by hand. `cell` is a
    // square as high as the font, which a self-sizing label takes as its size.
    using TDrawWithoutFont = void (*)(HDC dc, const RECT& cell, COLORREF color);
    void SetDrawingWithoutFont(TDrawWithoutFont draw);

    void SetProperty(const rules::DescProperty& property) override;
    void Loaded() override;
    void Paint(HDC dc) const override;

private:
    const TFont& Font() const;
    void AdjustSize();
    // A label of a set size whose text is wider grows to the text's width:
    // around its centre when centred, from its left edge otherwise, never
    // past the form's client area. A text that fits leaves it as designed.
    void FitWidthToText();
    SIZE TextSize() const;
    bool DrawsWithoutFont() const;
    RECT FontCell() const;

    std::string caption_;
    std::optional<RECT> designed_;  // the bounds the description gave, once read
    std::optional<TFont> font_;  // none: the form's font
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool autoSize_ = true;
    TDrawWithoutFont drawWithoutFont_ = nullptr;
};

class TImage : public TGraphicControl {
public:
    static constexpr const char* kKind = "TImage";
    using TGraphicControl::TGraphicControl;
    const char* Kind() const override { return kKind; }

    void SetProperty(const rules::DescProperty& property) override;
    void Loaded() override;
    void Paint(HDC dc) const override;

private:
    // The picture's header and colour table; none before a picture is set.
    const BITMAPINFO* Info() const;

    std::string bitmapFile_;  // a whole bitmap file, headers included
    std::vector<DWORD> infoStorage_;  // the header and colour table, aligned
    const void* bits_ = nullptr;  // the rows, inside bitmapFile_
};
