// A decimal number in a host-layout record or a conversion buffer: the
// first bytes of the decimal object's digit form of the item's precision and
// scale (<ov/DecimalForms.h>), as many as the item's element size.
#pragma once

#include <ov/HostValues.h>

#include <cstddef>

// Writes `decimal` at (precision, scale) into the `size` bytes at `area`.
// False, with the area unchanged, when the object gives no form or the
// value does not fit in `size` bytes.
bool g_bWriteDecimal(IVMDecimal* decimal, int precision, int scale, unsigned char* area, size_t size);
// Sets `decimal` from the `size` bytes at `area`, read at (precision,
// scale); the form is widened by its sign to the object's 16 bytes.
void g_ReadDecimal(IVMDecimal* decimal, int precision, int scale, const unsigned char* area, size_t size);
