// The bytes a component takes in the host's buffer of a composite key: the
// composite item's size is their sum, a key value given by the host is
// split by them, and the record's own value of the key is laid out by them.
#pragma once

class IGVItemDescription;

// The share of the component `item` (one element): a text's characters
// without the terminator (a UTF-16 text's units); a binary's 16-bit count
// and its bytes, as the host's record holds them; a text memo of a type the
// server keeps in bytes of its own (INET4, INET6, UUID) room for its
// longest text, in the memo's character width; any other item its logical
// size.
int g_nKeyShare(IGVItemDescription* item);
