#pragma once

#include "../rules/DescriptionTexts.h"
#include "../rules/FormDescription.h"

#include "../system/Exceptions.h"

#include <windows.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A window description that names something the layer does not know.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

class TObject {
public:
    virtual ~TObject() = default;
};

// Modifier keys and mouse buttons held during a mouse event.
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
};
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;

class TControl;
class TFont;
class TGraphicControl;
class TWinControl;

// What changed of a control, for those who read the form without seeing it.
enum class TControlChange { Caption, Visibility };

// What a component may ask of the form that made it and owns it. A component
// knows its form only through this, so that the layer's includes run one
// way: from the form down to its components.
class TComponentOwner {
public:
    // Starts the path in the errors of a component's properties.
    virtual const std::string& Name() const = 0;
    // The form's window; null before it is made.
    virtual HWND Handle() const = 0;
    // The font of every control that sets none of its own.
    virtual const TFont& Font() const = 0;

    // The layout is given for 96 pixels per inch and follows the screen's
    // density: every length is scaled by PixelsPerInch / 96.
    virtual int PixelsPerInch() const = 0;
    int Scale(int length) const { return ::MulDiv(length, PixelsPerInch(), 96); }
    // The width of the form's client area, which no control grows past.
    virtual int ClientWidth() const = 0;

    // Handlers by name; an empty function when there is no such handler.
    virtual TNotifyEvent FindNotifyHandler(std::string_view name) = 0;
    virtual TMouseMoveEvent FindMouseMoveHandler(std::string_view name) = 0;

    // Told after a control's caption or visibility has changed, for screen
    // readers; also while the description is read, before any window.
    virtual void ControlChanged(TControl& control, TControlChange change) = 0;

protected:
    ~TComponentOwner() = default;
};

// A name of the description read as one of a set of values: `where` (for
// example "Form1.Shape1.Shape") starts the error for a name not in the set.
template <class E>
E NamedValue(const std::string& where, const std::string& name,
             std::initializer_list<std::pair<std::string_view, E>> names)
{
    std::vector<std::string_view> expected;
    for (const auto& [known, value] : names) {
        if (known == name)
            return value;
        expected.push_back(known);
    }
    throw EComponentError(rules::ExpectedNameText(where, expected, name));
}

// A whole number of the description as an int, at least `low`; `where`
// starts the error for one out of range.
int IntegerAsInt(const std::string& where, long long value, int low = INT_MIN);

// Something a form creates from its description: it has a name and takes
// the description's properties.
class TComponent : public TObject {
public:
    explicit TComponent(TComponentOwner& owner) : owner_(owner) {}
    // A component belongs to its form, and its controls may point into its
    // own data: never copied.
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    virtual const char* Kind() const = 0;

    // Takes one property of the description; throws EComponentError for a
    // property this kind does not have or a value of the wrong type.
    virtual void SetProperty(const rules::DescProperty& property);

    // Runs once the whole description has been read.
    virtual void Loaded() {}

    // The drawn control this is, if it is one.
    virtual TGraphicControl* AsGraphicControl() { return nullptr; }
    const TGraphicControl* AsGraphicControl() const
    {
        return const_cast<TComponent*>(this)->AsGraphicControl();
    }
    // The control with a window of its own this is, if it is one.
    virtual TWinControl* AsWinControl() { return nullptr; }

protected:
    [[noreturn]] void UnknownProperty(const rules::DescProperty& property) const;
    // Where a property of this component is, to start its errors with:
    // "Form1.Label1.Caption".
    std::string PropertyPath(const rules::DescProperty& property) const;
    long long IntegerValue(const rules::DescProperty& property) const;
    // An integer property that must fit an int, at least `low`.
    int IntValue(const rules::DescProperty& property, int low = INT_MIN) const;
    template <class E>
    E EnumValue(const rules::DescProperty& property, std::initializer_list<std::pair<std::string_view, E>> names) const
    {
        return NamedValue(PropertyPath(property), IdentifierValue(property), names);
    }
    // A length in pixels at 96 pixels per inch, scaled to the screen.
    int ScaledValue(const rules::DescProperty& property) const;
    const std::string& IdentifierValue(const rules::DescProperty& property) const;
    const std::string& StringValue(const rules::DescProperty& property) const;
    const std::string& BytesValue(const rules::DescProperty& property) const;
    bool BooleanValue(const rules::DescProperty& property) const;
    TNotifyEvent NotifyHandler(const rules::DescProperty& property) const;
    TMouseMoveEvent MouseMoveHandler(const rules::DescProperty& property) const;

    TComponentOwner& owner_;  // the form that made it and owns it

private:
    std::string name_;
};
