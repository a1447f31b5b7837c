#include "door/user_record.h"

#include <algorithm>
#include <array>

#include "door/little_endian.h"

namespace dovian {
namespace {

// One field of the record: where it starts and how many bytes it takes.
struct Field {
  std::size_t offset;
  std::size_t width;
};

// The Opus 1.10 user record, numbers little-endian. Bytes 0-1023 are the
// user part, 1024-1082 the trailing part.
//
// Each field is {offset, width} in bytes, then its kind and member:
constexpr Field kName{0, 36};           //   text 36    name
constexpr Field kTextAt36{36, 36};      //   text 36
constexpr Field kTextAt72{72, 16};      //   text 16
constexpr Field kTextAt88{88, 16};      //   text 16
constexpr Field kTextAt104{104, 32};    //   text 32
constexpr Field kWordAt136{136, 2};     //   16-bit
constexpr Field kByteAt138{138, 1};     //   byte
constexpr Field kByteAt139{139, 1};     //   byte
constexpr Field kByteAt140{140, 1};     //   byte
constexpr Field kByteAt141{141, 1};     //   byte
constexpr Field kWordAt142{142, 2};     //   16-bit
constexpr Field kWordAt144{144, 2};     //   16-bit
constexpr Field kUserFlags{146, 2};     //   16-bit     userFlags
constexpr Field kLongAt148{148, 4};     //   32-bit
constexpr Field kLastCall{152, 4};      //   32-bit     lastCall
constexpr Field kWordAt156{156, 2};     //   16-bit
constexpr Field kWordAt158{158, 2};     //   16-bit
constexpr Field kLongAt160{160, 4};     //   32-bit
constexpr Field kLongAt164{164, 4};     //   32-bit
constexpr Field kWordAt168{168, 2};     //   16-bit
constexpr Field kWordAt170{170, 2};     //   16-bit
constexpr Field kByteAt172{172, 1};     //   byte
constexpr Field kByteAt173{173, 1};     //   byte
constexpr Field kWordAt174{174, 2};     //   16-bit
constexpr Field kWordAt176{176, 2};     //   16-bit
constexpr Field kTextAt178{178, 8};     //   text 8
constexpr Field kBlockAt186{186, 5};    //   bytes 5
constexpr Field kByteAt191{191, 1};     //   byte
constexpr Field kLongAt192{192, 4};     //   32-bit
constexpr Field kLongAt196{196, 4};     //   32-bit
constexpr Field kLongAt200{200, 4};     //   32-bit
constexpr Field kTextAt204{204, 32};    //   text 32
constexpr Field kLongAt236{236, 4};     //   32-bit
constexpr Field kNotRead{240, 16};      //   not read   (none)
constexpr Field kBlockAt256{256, 512};  //   bytes 512
constexpr Field kLongAt768{768, 4};     //   32-bit
constexpr Field kBlockAt772{772, 28};   //   bytes 28
constexpr Field kBlockAt800{800, 224};  //   bytes 224
constexpr Field kLineRate{1024, 2};     //   16-bit     lineRate
constexpr Field kWordAt1026{1026, 2};   //   16-bit
constexpr Field kWordAt1028{1028, 2};   //   16-bit
constexpr Field kWordAt1030{1030, 2};   //   16-bit
constexpr Field kWordAt1032{1032, 2};   //   16-bit
constexpr Field kWordAt1034{1034, 2};   //   16-bit
constexpr Field kLongAt1036{1036, 4};   //   32-bit
constexpr Field kWordAt1040{1040, 2};   //   16-bit
constexpr Field kWordAt1042{1042, 2};   //   16-bit
constexpr Field kWordAt1044{1044, 2};   //   16-bit
constexpr Field kWordAt1046{1046, 2};   //   16-bit
constexpr Field kWordAt1048{1048, 2};   //   16-bit
constexpr Field kWordAt1050{1050, 2};   //   16-bit
constexpr Field kWordAt1052{1052, 2};   //   16-bit
constexpr Field kWordAt1054{1054, 2};   //   16-bit
constexpr Field kWordAt1056{1056, 2};   //   16-bit
constexpr Field kDateText{1058, 25};    //   text 25    dateText, at most 24

constexpr std::array kLayout{
    kName,       kTextAt36,   kTextAt72,   kTextAt88,   kTextAt104,  kWordAt136,  kByteAt138,
    kByteAt139,  kByteAt140,  kByteAt141,  kWordAt142,  kWordAt144,  kUserFlags,  kLongAt148,
    kLastCall,   kWordAt156,  kWordAt158,  kLongAt160,  kLongAt164,  kWordAt168,  kWordAt170,
    kByteAt172,  kByteAt173,  kWordAt174,  kWordAt176,  kTextAt178,  kBlockAt186, kByteAt191,
    kLongAt192,  kLongAt196,  kLongAt200,  kTextAt204,  kLongAt236,  kNotRead,    kBlockAt256,
    kLongAt768,  kBlockAt772, kBlockAt800, kLineRate,   kWordAt1026, kWordAt1028, kWordAt1030,
    kWordAt1032, kWordAt1034, kLongAt1036, kWordAt1040, kWordAt1042, kWordAt1044, kWordAt1046,
    kWordAt1048, kWordAt1050, kWordAt1052, kWordAt1054, kWordAt1056, kDateText,
};

// Every field begins where the one before it ends, and the last one ends
// at the record's end: no byte is read twice or lies outside the record.
constexpr bool FieldsTileTheRecord() {
  std::size_t next = 0;
  for (const Field& field : kLayout) {
    if (field.offset != next || field.width == 0) return false;
    next = field.offset + field.width;
  }
  return next == kOpusUserRecordSize;
}
static_assert(FieldsTileTheRecord());
static_assert(kLineRate.offset == 1024, "the trailing part begins at 1024");

using RecordBytes = std::array<std::uint8_t, kOpusUserRecordSize>;

// Field readers; the static_asserts keep every access inside the record.
template <Field kField>
std::span<const std::uint8_t, kField.width> Bytes(const RecordBytes& record) {
  static_assert(kField.offset + kField.width <= kOpusUserRecordSize);
  return std::span<const std::uint8_t, kOpusUserRecordSize>(record)
      .template subspan<kField.offset, kField.width>();
}

template <Field kField>
std::string Text(const RecordBytes& record) {
  // A field of N bytes gives at most N - 1 characters (its NUL takes one),
  // which is within each member's maximum; the 25-byte date field thus
  // gives at most 24.
  return AsciizText(Bytes<kField>(record));
}

template <Field kField>
std::uint8_t Byte(const RecordBytes& record) {
  static_assert(kField.width == 1);
  return Bytes<kField>(record)[0];
}

template <Field kField>
std::uint16_t Word(const RecordBytes& record) {
  static_assert(kField.width == 2);
  return ReadLittle16(Bytes<kField>(record), 0);
}

template <Field kField>
std::uint32_t Long(const RecordBytes& record) {
  static_assert(kField.width == 4);
  return ReadLittle32(Bytes<kField>(record), 0);
}

template <Field kField>
std::array<std::uint8_t, kField.width> Block(const RecordBytes& record) {
  std::array<std::uint8_t, kField.width> block{};
  const auto b = Bytes<kField>(record);
  std::copy(b.begin(), b.end(), block.begin());
  return block;
}

void Decode(const RecordBytes& b, UserRecord& r) {
  r.name = Text<kName>(b);
  r.textAt36 = Text<kTextAt36>(b);
  r.textAt72 = Text<kTextAt72>(b);
  r.textAt88 = Text<kTextAt88>(b);
  r.textAt104 = Text<kTextAt104>(b);
  r.wordAt136 = Word<kWordAt136>(b);
  r.byteAt138 = Byte<kByteAt138>(b);
  r.byteAt139 = Byte<kByteAt139>(b);
  r.byteAt140 = Byte<kByteAt140>(b);
  r.byteAt141 = Byte<kByteAt141>(b);
  r.wordAt142 = Word<kWordAt142>(b);
  r.wordAt144 = Word<kWordAt144>(b);
  r.userFlags = Word<kUserFlags>(b);
  r.longAt148 = Long<kLongAt148>(b);
  r.lastCall = static_cast<EpochSeconds>(Long<kLastCall>(b));
  r.wordAt156 = Word<kWordAt156>(b);
  r.wordAt158 = Word<kWordAt158>(b);
  r.longAt160 = Long<kLongAt160>(b);
  r.longAt164 = Long<kLongAt164>(b);
  r.wordAt168 = Word<kWordAt168>(b);
  r.wordAt170 = Word<kWordAt170>(b);
  r.byteAt172 = Byte<kByteAt172>(b);
  r.byteAt173 = Byte<kByteAt173>(b);
  r.wordAt174 = Word<kWordAt174>(b);
  r.wordAt176 = Word<kWordAt176>(b);
  r.textAt178 = Text<kTextAt178>(b);
  r.blockAt186 = Block<kBlockAt186>(b);
  r.byteAt191 = Byte<kByteAt191>(b);
  r.longAt192 = Long<kLongAt192>(b);
  r.longAt196 = Long<kLongAt196>(b);
  r.longAt200 = Long<kLongAt200>(b);
  r.textAt204 = Text<kTextAt204>(b);
  r.longAt236 = Long<kLongAt236>(b);
  // kNotRead (bytes 240-255) is passed over.
  r.blockAt256 = Block<kBlockAt256>(b);
  r.longAt768 = Long<kLongAt768>(b);
  r.blockAt772 = Block<kBlockAt772>(b);
  r.blockAt800 = Block<kBlockAt800>(b);

  r.lineRate = Word<kLineRate>(b);
  r.wordAt1026 = Word<kWordAt1026>(b);
  r.wordAt1028 = Word<kWordAt1028>(b);
  r.wordAt1030 = Word<kWordAt1030>(b);
  r.wordAt1032 = Word<kWordAt1032>(b);
  r.wordAt1034 = Word<kWordAt1034>(b);
  r.longAt1036 = Long<kLongAt1036>(b);
  r.wordAt1040 = Word<kWordAt1040>(b);
  r.wordAt1042 = Word<kWordAt1042>(b);
  r.wordAt1044 = Word<kWordAt1044>(b);
  r.wordAt1046 = Word<kWordAt1046>(b);
  r.wordAt1048 = Word<kWordAt1048>(b);
  r.wordAt1050 = Word<kWordAt1050>(b);
  r.wordAt1052 = Word<kWordAt1052>(b);
  r.wordAt1054 = Word<kWordAt1054>(b);
  r.wordAt1056 = Word<kWordAt1056>(b);
  r.dateText = Text<kDateText>(b);
}

constexpr std::size_t kFileNameMax = 255;

}  // namespace

std::string AsciizText(std::span<const std::uint8_t> field) {
  const auto nul = std::find(field.begin(), field.end(), std::uint8_t{0});
  // A field without its NUL is damaged; it gives nothing rather than N
  // bytes of whatever follows.
  if (nul == field.end()) return {};
  return std::string(field.begin(), nul);
}

void ReadOpusUser(runtime::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                  UserRecord& record) {
  const std::string name(fileName.substr(0, kFileNameMax));
  errors.Set(0);

  runtime::BinaryFile file;
  runtime.OpenBinary(file, name);
  errors.NoteIoError();
  if (errors.Value() > 0) return;

  RecordBytes bytes{};
  runtime.ReadFront(file, bytes, platform::kReadPastEnd);
  errors.NoteIoError();
  // The close's result is left pending on purpose: the caller's TakeIoError
  // reports it, while the record read before it still counts.
  runtime.CloseBinary(file);
  if (errors.Value() > 0) return;

  Decode(bytes, record);
}

}  // namespace dovian
