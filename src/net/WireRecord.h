#pragma once
// Records on the wire: a record declares its fields once, in wire order, with
// the same Fields visitor the JSON records use,
//
//   struct TargetCardPlayed {
//       static constexpr uint16_t kId = 112;
//       static constexpr const char* kName = "TargetCardPlayed";
//       int playedByPlayerIndex = 0;
//       int cardId = 0;
//       template <class F> void Fields(F&& field) {
//           field("playedByPlayerIndex", playedByPlayerIndex);
//           field("cardId", cardId);
//       }
//   };
//
// and WriteRecord / ReadRecord encode and decode it in the encoding of
// ByteWriter. Field types: bool, int (i32), float (f32), std::string,
// std::vector<int>, std::vector<std::string>, and fixed arrays of four ints or
// strings, which travel as arrays and must arrive with exactly four entries.
#include <array>
#include <string>
#include <vector>

#include "net/ByteReader.h"
#include "net/ByteWriter.h"

namespace net {

inline void WriteField(ByteWriter& w, bool v) { w.Bool(v); }
inline void WriteField(ByteWriter& w, int v) { w.I32(v); }
inline void WriteField(ByteWriter& w, float v) { w.F32(v); }
inline void WriteField(ByteWriter& w, const std::string& v) { w.String(v); }
inline void WriteField(ByteWriter& w, const std::vector<int>& v) { w.IntArray(v); }
inline void WriteField(ByteWriter& w, const std::vector<std::string>& v) { w.StringArray(v); }
inline void WriteField(ByteWriter& w, const std::array<int, 4>& v) { w.IntArray({v.begin(), v.end()}); }
inline void WriteField(ByteWriter& w, const std::array<std::string, 4>& v) { w.StringArray({v.begin(), v.end()}); }

// Each returns false when the field did not decode (the reader may still be Ok
// for a four-entry array that arrived with another count).
inline bool ReadField(ByteReader& r, bool& v) { v = r.Bool(); return r.Ok(); }
inline bool ReadField(ByteReader& r, int& v) { v = r.I32(); return r.Ok(); }
inline bool ReadField(ByteReader& r, float& v) { v = r.F32(); return r.Ok(); }
inline bool ReadField(ByteReader& r, std::string& v) { v = r.String(); return r.Ok(); }
inline bool ReadField(ByteReader& r, std::vector<int>& v) { v = r.IntArray(); return r.Ok(); }
inline bool ReadField(ByteReader& r, std::vector<std::string>& v) { v = r.StringArray(); return r.Ok(); }
bool ReadField(ByteReader& r, std::array<int, 4>& v);
bool ReadField(ByteReader& r, std::array<std::string, 4>& v);

template <class R>
void WriteRecord(ByteWriter& w, const R& record) {
    // Fields is written for reading and writing alike; writing only reads.
    const_cast<R&>(record).Fields([&w](const char*, const auto& value) { WriteField(w, value); });
}

// True when every field decoded and nothing is left over.
template <class R>
bool ReadRecord(ByteReader& r, R& record) {
    bool ok = true;
    record.Fields([&](const char*, auto& value) { ok = ok && ReadField(r, value); });
    return ok && r.Complete();
}

}  // namespace net
