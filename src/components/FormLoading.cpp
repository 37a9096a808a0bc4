// Reading a form's description and binding it: the form's own properties,
// its components and the events bound to the derived form's handlers.
#include "Form.h"

#include "../rules/DescriptionTexts.h"
#include "../system/Exceptions.h"
#include "../system/Streams.h"
#include "ProgressBar.h"
#include "Timer.h"

#include <utility>

using rules::DescObject;
using rules::DescProperty;

void TForm::LoadFromResource(const char* resourceName)
{
    try {
        // "#10": the RCDATA type by number.
        const TResourceStream description(module_, resourceName, "#10");
        LoadDescription(rules::ParseDescription(description.Bytes()));
    } catch (const EResNotFound&) {
        throw EComponentError(rules::DescriptionNotFoundText(resourceName));
    } catch (const rules::DescriptionError& error) {
        throw EComponentError(error.what());
    }
}

void TForm::LoadDescription(const DescObject& description)
{
    if (description.kind != ClassName())
        throw EComponentError(rules::DescriptionOfOtherFormText(description.kind, ClassName()));
    name_ = description.name;
    for (const DescProperty& property : description.properties)
        SetProperty(property);
    for (const DescObject& child : description.children) {
        if (!child.children.empty())
            throw EComponentError(rules::HoldsNoComponentsText(name_ + "." + child.name, child.kind));
        std::unique_ptr<TComponent> component = MakeComponent(child.kind);
        component->SetName(child.name);
        TComponent& created = *component;
        components_.push_back(std::move(component));
        for (const DescProperty& property : child.properties)
            created.SetProperty(property);
    }
    for (const auto& component : components_)
        component->Loaded();
}

std::unique_ptr<TComponent> TForm::MakeComponent(const std::string& kind)
{
    if (kind == TShape::kKind)
        return std::make_unique<TShape>(*this);
    if (kind == TLabel::kKind)
        return std::make_unique<TLabel>(*this);
    if (kind == TImage::kKind)
        return std::make_unique<TImage>(*this);
    if (kind == TProgressBar::kKind)
        return std::make_unique<TProgressBar>(*this);
    if (kind == TTimer::kKind)
        return std::make_unique<TTimer>(*this);
    throw EComponentError(rules::UnknownComponentKindText(name_, kind));
}

void TForm::SetProperty(const DescProperty& property)
{
    const std::string& name = property.name;
    const rules::DescValue& value = property.value;
    const bool integer = value.type == rules::DescValue::Type::Integer;
    const bool identifier = value.type == rules::DescValue::Type::Identifier;
    const std::string where = name_ + "." + name;
    const auto bindNotify = [&](TNotifyEvent& event) {
        if (identifier)
            event = FindNotifyHandler(value.text);
        if (!event)
            throw EComponentError(rules::NoHandlerText(where, value.text));
    };
    const auto length = [&] { return Scale(IntegerAsInt(where, value.integer)); };
    if (name == "Left" && integer)
        left_ = length();
    else if (name == "Top" && integer)
        top_ = length();
    else if (name == "ClientWidth" && integer)
        width_ = length();
    else if (name == "ClientHeight" && integer)
        height_ = length();
    else if (name == "Color" && integer)
        color_ = value.integer;
    else if (name == "BorderStyle" && identifier)
        NamedValue<bool>(where, value.text, {{"bsNone", true}});  // the only border this layer draws
    else if (name == "Position" && identifier)
        centreOnScreen_ = NamedValue<bool>(where, value.text, {{"poScreenCenter", true}, {"poDesigned", false}});
    else if (name == "Caption" && value.type == rules::DescValue::Type::String)
        caption_ = value.text;  // the window's text; a borderless window draws it nowhere
    else if (name == "OnCreate")
        bindNotify(OnCreate);
    else if (name == "OnActivate")
        bindNotify(OnActivate);
    else if (!(name.starts_with("Font.") && font_.SetProperty(where, name, value, pixelsPerInch_)))
        throw EComponentError(rules::UnknownFormPropertyText(name_, name));
}

TComponent& TForm::FindComponent(std::string_view name, const char* kind) const
{
    for (const auto& component : components_) {
        if (component->Name() == name) {
            if (std::string_view(component->Kind()) != kind)
                break;
            return *component;
        }
    }
    throw EComponentError(rules::NoComponentNamedText(name_, kind, name));
}

// Derived forms override this to map names to handlers; an empty result means the name is unknown.
TNotifyEvent TForm::FindNotifyHandler(std::string_view)
{
    return {};
}

TMouseMoveEvent TForm::FindMouseMoveHandler(std::string_view)
{
    return {};
}

// Loading only binds OnCreate and does not raise it, so the handler runs when the derived form
// calls this.
void TForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}
