#include "DescriptionTexts.h"

#include "DecimalText.h"
#include "TextPieces.h"

namespace rules {

namespace {

const char* TypeName(DescValue::Type type)
{
    switch (type) {
    case DescValue::Type::Integer: return "a number";
    case DescValue::Type::Identifier: return "a name";
    case DescValue::Type::String: return "a string";
    case DescValue::Type::Bytes: return "bytes";
    case DescValue::Type::FileRef: return "a file reference";
    }
    return "a value";
}

}  // namespace

std::string DescriptionNotFoundText(std::string_view resourceName)
{
    return Joined({"Window description ", resourceName, " not found"});
}

std::string DescriptionOfOtherFormText(std::string_view kind, std::string_view formClass)
{
    return Joined({"Window description of ", kind, " given to ", formClass});
}

std::string HoldsNoComponentsText(std::string_view where, std::string_view kind)
{
    return Joined({where, ": a ", kind, " holds no components"});
}

std::string UnknownComponentKindText(std::string_view form, std::string_view kind)
{
    return Joined({form, ": unknown component kind ", kind});
}

std::string UnknownFormPropertyText(std::string_view form, std::string_view property)
{
    return Joined({form, ": unknown form property or value ", property});
}

std::string NoComponentNamedText(std::string_view form, std::string_view kind, std::string_view name)
{
    return Joined({form, " has no ", kind, " named ", name});
}

std::string NoPropertyText(std::string_view where, std::string_view kind, std::string_view property)
{
    return Joined({where, ": ", kind, " has no property ", property});
}

std::string NoHandlerText(std::string_view where, std::string_view handler)
{
    return Joined({where, ": no handler named ", handler});
}

std::string NoMouseHandlerText(std::string_view where, std::string_view handler)
{
    return Joined({where, ": no mouse handler named ", handler});
}

std::string OutOfRangeText(std::string_view where, long long value)
{
    return Joined({where, ": ", DecimalText(value), " is out of range"});
}

std::string ExpectedTypeText(std::string_view where, DescValue::Type expected, DescValue::Type found)
{
    return Joined({where, ": expected ", TypeName(expected), ", found ", TypeName(found)});
}

std::string ExpectedNameText(std::string_view where, const std::vector<std::string_view>& expected,
                             std::string_view found)
{
    std::string names;
    for (std::string_view name : expected)
        names += Joined({names.empty() ? "" : " or ", name});
    return Joined({where, ": expected ", names, ", found ", found});
}

}  // namespace rules
