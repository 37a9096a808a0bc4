#pragma once

#include <string>

// Whether the PE file at `path` holds the checksum its header states; false
// as well when it cannot be opened or read. A download cut short or changed
// on its way fails it.
bool FileIsIntact(const std::wstring& path) noexcept;

// The program's own executable, checked at start-up before anything is made.
bool OwnFileIsIntact() noexcept;
