// The host's description of a table, as its own analysis would give it:
// the driver's description of the server's table (the driver's
// piGetTableDesc) with the host's record layout.
//
// The driver's description leaves the layout to the host: its items have no
// offsets and its record no size. The host's description answers every
// slot by asking the driver's description (or item) except those of the
// layout: each item's offset is the sum of the total sizes of the items
// before it, in item order; the record's value area holds every item but
// the composite keys. Every item, key, memo and key component that the
// driver's description hands out is answered by the host's item for it, so
// an item found by name, by number or as a component is one object.
//
// References: the description and its items share one external count (an
// item held keeps its description); the last release gives the driver's
// description and items back.
#pragma once

class IGVDataSourceDescription;

namespace ovhost {

// The host's description over `server`, with one external reference; the
// server's description gets one reference of its own. Null when `server`
// is null.
IGVDataSourceDescription* LaidOutDescription(IGVDataSourceDescription* server);

}  // namespace ovhost
