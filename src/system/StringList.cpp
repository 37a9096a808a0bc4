#include "StringList.h"

#include "../rules/ManifestLines.h"

void TStringList::LoadFromBytes(std::string_view bytes)
{
    lines_ = rules::SplitLines(bytes);
}
