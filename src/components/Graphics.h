#pragma once

#include "../rules/FormDescription.h"

#include "../system/Handles.h"

#include <windows.h>

#include <string>

// Colours as stored: 00BBGGRR, or FF0000nn for the system colour nn.
COLORREF ColorToRGB(long long color);
inline constexpr long long clWindowText = 0xFF000008;

// A font as the description gives it; the GDI font is made on first use.
class TFont {
public:
    TFont() = default;
    // A copy takes the settings; it makes its own GDI font.
    TFont(const TFont& other) : name_(other.name_), height_(other.height_), color_(other.color_) {}
    TFont& operator=(const TFont& other)
    {
        name_ = other.name_;
        height_ = other.height_;
        color_ = other.color_;
        handle_.reset();
        return *this;
    }

    // Takes a Font.* property; a height is given for 96 pixels per inch and
    // scaled to `pixelsPerInch`. `where` starts the error for a height out
    // of range.
    bool SetProperty(const std::string& where, const std::string& name, const rules::DescValue& value,
                     int pixelsPerInch);

    const std::wstring& Name() const { return name_; }
    int Height() const { return height_; }
    COLORREF Color() const { return ColorToRGB(color_); }
    // Falls back to the system's default sans-serif face when the named
    // face is not installed.
    HFONT Handle() const;
    bool Installed() const;

private:
    std::wstring name_ = L"Tahoma";
    int height_ = -11;
    long long color_ = clWindowText;
    mutable UniqueFont handle_;
    mutable int installed_ = -1;  // not yet looked up
};
