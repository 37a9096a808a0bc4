"""The link checks catch each fault, shown on made-up maps."""

import pytest

from link_checks import OVERHEAD_BOUND, faults

MADE_UP_MAP = """Archive member included to satisfy reference by file (symbol)

/usr/lib/gcc/i686-w64-mingw32/12-win32/libstdc++.a(eh_alloc.o)
                              /tmp/cc1.ltrans0.ltrans.o (__cxa_allocate_exception)
/usr/lib/gcc/i686-w64-mingw32/12-win32/libstdc++.a(new_op.o)  main.cpp.obj (operator new(unsigned int))
{extra}
Discarded input sections

 .text          0x00000000        0x0 /usr/lib/gcc/i686-w64-mingw32/12-win32/libstdc++.a(functexcept.o)
"""


def test_clean_link_at_the_bound_passes():
    # A member named only in a later section of the map was not linked.
    assert faults(MADE_UP_MAP.format(extra=""), OVERHEAD_BOUND, 0) == []


@pytest.mark.parametrize("extra, overhead, expected", [
    pytest.param(
        "/usr/i686-w64-mingw32/lib/libmingwex.a(lib32_libmingwex_a-mingw_pformatw.o)\n"
        "                              /usr/i686-w64-mingw32/lib/libmingwex.a(lib32_libmingwex_a-mingw_vsnprintfw.o)"
        " (__mingw_wpformat)",
        1000, "MinGW's wide formatter, is linked: pulled in by "
        "libmingwex.a(lib32_libmingwex_a-mingw_vsnprintfw.o) (__mingw_wpformat)",
        id="the wide formatter"),
    pytest.param(
        "/usr/lib/gcc/x/libstdc++.a(cow-string-inst.o)  cow-stdexcept.o (std::string::swap(std::string&))",
        1000, "the reference-counted string, is linked: pulled in by cow-stdexcept.o (std::string::swap(std::string&))",
        id="the reference-counted string"),
    pytest.param(
        "/usr/lib/gcc/x/libstdc++.a(cow-stdexcept.o)\n"
        "                              FormLoading.cpp.obj (symbol from plugin)"
        " (std::runtime_error::runtime_error(char const*))",
        1000, "std::runtime_error and its kin, is linked: pulled in by FormLoading.cpp.obj",
        id="the old-ABI exception classes"),
    pytest.param(
        "/usr/lib/gcc/x/libstdc++.a(functexcept.o)\n"
        "                              main.cpp.obj (symbol from plugin) (std::__throw_bad_alloc())",
        1000, "the library's error paths, is linked: pulled in by main.cpp.obj (symbol from plugin)"
        " (std::__throw_bad_alloc())",
        id="the library's error paths"),
    pytest.param("", OVERHEAD_BOUND + 1, f"{OVERHEAD_BOUND + 1:,} bytes beyond the pack", id="an exe past its bound"),
])
def test_fault_is_found_alone(extra, overhead, expected):
    found = faults(MADE_UP_MAP.format(extra=extra), overhead, 0)
    assert len(found) == 1, found
    assert expected in found[0]
