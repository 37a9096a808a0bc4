#include "Component.h"

#include "../rules/DescriptionTexts.h"
#include "../system/CodePages.h"
#include "../system/Exceptions.h"

using rules::DescProperty;
using rules::DescValue;

void TComponent::SetProperty(const DescProperty& property)
{
    UnknownProperty(property);
}

void TComponent::UnknownProperty(const DescProperty& property) const
{
    throw EComponentError(rules::NoPropertyText(owner_.Name() + "." + name_, Kind(), property.name));
}

std::string TComponent::PropertyPath(const DescProperty& property) const
{
    return owner_.Name() + "." + name_ + "." + property.name;
}

int IntegerAsInt(const std::string& where, long long value, int low)
{
    if (value < low || value > INT_MAX)
        throw EComponentError(rules::OutOfRangeText(where, value));
    return static_cast<int>(value);
}

namespace {

const DescValue& Expect(const std::string& where, const DescProperty& property, DescValue::Type type)
{
    if (property.value.type != type)
        throw EComponentError(rules::ExpectedTypeText(where, type, property.value.type));
    return property.value;
}

}  // namespace

long long TComponent::IntegerValue(const DescProperty& property) const
{
    return Expect(PropertyPath(property), property, DescValue::Type::Integer).integer;
}

int TComponent::IntValue(const DescProperty& property, int low) const
{
    return IntegerAsInt(PropertyPath(property), IntegerValue(property), low);
}

int TComponent::ScaledValue(const DescProperty& property) const
{
    return owner_.Scale(IntValue(property));
}

const std::string& TComponent::IdentifierValue(const DescProperty& property) const
{
    return Expect(PropertyPath(property), property, DescValue::Type::Identifier).text;
}

const std::string& TComponent::StringValue(const DescProperty& property) const
{
    return Expect(PropertyPath(property), property, DescValue::Type::String).text;
}

const std::string& TComponent::BytesValue(const DescProperty& property) const
{
    return Expect(PropertyPath(property), property, DescValue::Type::Bytes).text;
}

bool TComponent::BooleanValue(const DescProperty& property) const
{
    return EnumValue<bool>(property, {{"True", true}, {"False", false}});
}

TNotifyEvent TComponent::NotifyHandler(const DescProperty& property) const
{
    const std::string& handler = IdentifierValue(property);
    TNotifyEvent event = owner_.FindNotifyHandler(handler);
    if (!event)
        throw EComponentError(rules::NoHandlerText(PropertyPath(property), handler));
    return event;
}

TMouseMoveEvent TComponent::MouseMoveHandler(const DescProperty& property) const
{
    const std::string& handler = IdentifierValue(property);
    TMouseMoveEvent event = owner_.FindMouseMoveHandler(handler);
    if (!event)
        throw EComponentError(rules::NoMouseHandlerText(PropertyPath(property), handler));
    return event;
}
