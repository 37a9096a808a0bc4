#include "Graphics.h"

#include "../system/CodePages.h"
#include "Component.h"

using rules::DescValue;

COLORREF ColorToRGB(long long color)
{
    if ((color & 0xFF000000) == 0xFF000000)
        return ::GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

bool TFont::SetProperty(const std::string& where, const std::string& name, const DescValue& value, int pixelsPerInch)
{
    if (name == "Font.Name" && value.type == DescValue::Type::String) {
        name_ = AnsiToWide(value.text);
        installed_ = -1;
    }
    else if (name == "Font.Height" && value.type == DescValue::Type::Integer)
        height_ = ::MulDiv(IntegerAsInt(where, value.integer), pixelsPerInch, 96);
    else if (name == "Font.Color" && value.type == DescValue::Type::Integer)
        color_ = value.integer;
    else
        return false;
    handle_.reset();
    return true;
}

namespace {

int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

}  // namespace

bool TFont::Installed() const
{
    if (installed_ >= 0)
        return installed_ != 0;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    ::lstrcpynW(wanted.lfFaceName, name_.c_str(), LF_FACESIZE);
    bool found = false;
    const ScreenDc screen;
    ::EnumFontFamiliesExW(screen.get(), &wanted, &NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
    installed_ = found ? 1 : 0;
    return found;
}

HFONT TFont::Handle() const
{
    if (!handle_) {
        std::wstring face = name_;
        if (!Installed()) {
            LOGFONTW fallback{};
            ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof fallback, &fallback);
            face = fallback.lfFaceName;
        }
        handle_.reset(::CreateFontW(height_, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str()));
    }
    return handle_.get();
}
