// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace KelvoBaseLib {
namespace {

// Checks the number, constant and text of the library's result codes against a table kept here.
// The first test walks kRows and reads each name by four routes: the member GetCodeString, the
// static one, the conversion to const char* and the wide GetKernelCodeString, for which Widen
// builds the expected text. The later tests cover what the rows can't show: numbers without a row,
// stored numbers that are normalised before the lookup, and the identity of the returned texts. A
// new code needs a row in kRows and a new row count in the first test.
struct NamedCode {
  unsigned long value;     // the number, written out
  unsigned long constant;  // the class-scope constant
  const char* name;
};

// Every row of the code table, in table order.
const NamedCode kRows[] = {
    {0x0000, Result::OK, "OK"},
    {0xFFFF, Result::PENDING, "Pending"},
    {0x0100, Result::ADAPTER_ALREADY_CONNECTED, "ADAPTER_ALREADY_CONNECTED"},
    {0x0200, Result::BAD_INSTALLATION, "BAD_INSTALLATION"},
    {0x0201, Result::BAD_VERSION, "BAD_VERSION"},
    {0x0202, Result::BUSY, "BUSY"},
    {0x0300, Result::COM_ERROR, "COM_ERROR"},
    {0x0301, Result::CONFIG_MANAGER_ERROR, "CONFIG_MANAGER_ERROR"},
    {0x0302, Result::CONNECTOR_IS_NOT_PRESENT, "CONNECTOR_IS_NOT_PRESENT"},
    {0x0303, Result::CORRUPTED_DATA, "CORRUPTED_DATA"},
    {0x0304, Result::CORRUPTED_NETWORK_CONFIG, "CORRUPTED_NETWORK_CONFIG"},
    {0x0305, Result::CORRUPTED_PARAMETER, "CORRUPTED_PARAMETER"},
    {0x0400, Result::DELETED_RESULT, "DELETED_RESULT"},
    {0x0401, Result::DLL_ERROR, "DLL_ERROR"},
    {0x0402, Result::DRIVER_KEY_DOES_NOT_EXIST, "DRIVER_KEY_DOES_NOT_EXIST"},
    {0x0500, Result::INSTALLATION_ERROR, "INSTALLATION_ERROR"},
    {0x0501, Result::INVALID_DATA_FORMAT, "INVALID_DATA_FORMAT"},
    {0x0502, Result::INVALID_DEVICE_ANSWER, "INVALID_DEVICE_ANSWER"},
    {0x0503, Result::INVALID_IO_CTL_CODE, "INVALID_IO_CTL_CODE"},
    {0x0504, Result::IP_HELPER_ERROR, "IP_HELPER_ERROR"},
    {0x0600, Result::NETWORK_CONFIG_ERROR, "NETWORK_CONFIG_ERROR"},
    {0x0601, Result::NETWORK_LINK_DOWN, "NETWORK_LINK_DOWN"},
    {0x0603, Result::NO_MORE_ENTRY, "NO_MORE_ENTRY"},
    {0x0604, Result::NOT_IMPLEMENTED, "NOT_IMPLEMENTED"},
    {0x0605, Result::NOT_INITIALIZED, "NOT_INITIALIZED"},
    {0x0700, Result::PARAMETER_KEY_DOES_NOT_EXIST,
     "PARAMETER_KEY_DOES_NOT_EXIST"},
    {0x0801, Result::REGISTRY_ACCESS_ERROR, "REGISTRY_ACCESS_ERROR"},
    {0x0800, Result::REBOOT_NEEDED, "REBOOT_NEEDED"},
    {0x0900, Result::SERVICE_CONTROL_ERROR, "SERVICE_CONTROL_ERROR"},
    {0x0901, Result::SETUP_API_ERROR, "SETUP_API_ERROR"},
    {0x0902, Result::STREAM_RESET, "STREAM_RESET"},
    {0x0903, Result::NO_DRIVER, "NO_DRIVER"},
    {0x0904, Result::GENICAM_XML_ERROR, "GENICAM_XML_ERROR"},
    {0x0A00, Result::TODO, "TODO"},
    {0x0B00, Result::TOO_MANY_RESENDS, "TOO_MANY_RESENDS"},
    {0x0B01, Result::RESENDS_FAILURE, "RESENDS_FAILURE"},
    {0x0B02, Result::AUTO_ABORTED, "AUTO_ABORTED"},
    {0x0B03, Result::TOO_MANY_CONSECUTIVE_RESENDS,
     "TOO_MANY_CONSECUTIVE_RESENDS"},
    {0x0001, Result::ABORTED, "ABORTED"},
    {0x0002, Result::ARGUMENT_TOO_LONG, "ARGUMENT_TOO_LONG"},
    {0x0003, Result::BAD_ADDRESS, "BAD_ADDRESS"},
    {0x0004, Result::BUFFER_TOO_SMALL, "BUFFER_TOO_SMALL"},
    {0x0005, Result::CANNOT_CREATE_EVENT, "CANNOT_CREATE_EVENT"},
    {0x0006, Result::CANNOT_OPEN_FILE, "CANNOT_OPEN_FILE"},
    {0x0007, Result::CANNOT_SET_EVENT, "CANNOT_SET_EVENT"},
    {0x0008, Result::CONSTRUCTOR_FAILED, "CONSTRUCTOR_FAILED"},
    {0x0009, Result::CORRUPTED_FILE, "CORRUPTED_FILE"},
    {0x000A, Result::D3D_ERROR, "D3D_ERROR"},
    {0x000B, Result::DD_ERROR, "DD_ERROR"},
    {0x000C, Result::DEVICE_ERROR, "DEVICE_ERROR"},
    {0x000D, Result::DEVICE_RESET, "DEVICE_RESET"},
    {0x000E, Result::DRIVER_ERROR, "DRIVER_ERROR"},
    {0x000F, Result::EMPTY_SEQUENCE, "EMPTY_SEQUENCE"},
    {0x0010, Result::FILE_ERROR, "FILE_ERROR"},
    {0x0011, Result::INTERNAL_ERROR, "INTERNAL_ERROR"},
    {0x0012, Result::INVALID_ARGUMENT, "INVALID_ARGUMENT"},
    {0x0013, Result::NETWORK_ERROR, "NETWORK_ERROR"},
    {0x0014, Result::NO_AVAILABLE_DATA, "NO_AVAILABLE_DATA"},
    {0x0015, Result::NO_MORE_ITEM, "NO_MORE_ITEM"},
    {0x0016, Result::NO_SELECTED_ITEM, "NO_SELECTED_ITEM"},
    {0x0017, Result::NOT_CONNECTED, "NOT_CONNECTED"},
    {0x0018, Result::NOT_ENOUGH_MEMORY, "NOT_ENOUGH_MEMORY"},
    {0x0019, Result::NOT_FOUND, "NOT_FOUND"},
    {0x001A, Result::NOT_SUPPORTED, "NOT_SUPPORTED"},
    {0x001B, Result::ERR_OVERFLOW, "ERR_OVERFLOW"},
    {0x001C, Result::STATE_ERROR, "STATE_ERROR"},
    {0x001D, Result::THREAD_ERROR, "THREAD_ERROR"},
    {0x001E, Result::TIMEOUT, "TIMEOUT"},
    {0x001F, Result::ERR_UNDERFLOW, "ERR_UNDERFLOW"},
    {0x0020, Result::UNEXPECTED_ERROR, "UNEXPECTED_ERROR"},
    {0x0021, Result::UNEXPECTED_EXCEPTION, "UNEXPECTED_EXCEPTION"},
    {0x0022, Result::UNKNOWN_ERROR, "UNKNOWN_ERROR"},
    {0x0023, Result::UNSUPPORTED_CONVERSION, "UNSUPPORTED_CONVERSION"},
    {0x0024, Result::OPERATION_PENDING, "OPERATION_PENDING"},
    {0x0025, Result::IMAGE_ERROR, "IMAGE_ERROR"},
    {0x0026, Result::CORRUPTED_IMAGE, "CORRUPTED_IMAGE"},
    {0x0027, Result::MISSING_PACKETS, "MISSING_PACKETS"},
    {0x4000, Result::GENERIC_ERROR, "GENERIC_ERROR"},
    {0x4001, Result::INVALID_PARAMETER, "INVALID_PARAMETER"},
    {0x4002, Result::CANCEL, "CANCEL"},
};

// Builds the wide text one char at a time: the iterator-pair constructor turns each char into one
// wchar_t and decodes nothing. That is enough for the names in kRows, which are plain ASCII; a
// multi-byte character would come out as several wrong ones.
std::wstring Widen(const char* text) {
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

TEST(ResultCodeTableTest, EveryRowHasItsNarrowAndWideName) {
  // The array size follows the initialiser, so a dropped or added row would go unnoticed without
  // this count. ASSERT ends the test on a mismatch, before the loop runs.
  ASSERT_EQ(sizeof(kRows) / sizeof(kRows[0]), 80u);
  std::set<unsigned long> seen;
  for (const NamedCode& row : kRows) {
    SCOPED_TRACE(row.name);
    // The number is spelled out in the row as well as taken from the constant, so renumbering a
    // constant in the header fails here even if its name still matches.
    EXPECT_EQ(row.constant, row.value);
    // insert() returns a pair whose second member is false when the value was already in the set,
    // so two rows with one number are caught.
    EXPECT_TRUE(seen.insert(row.value).second) << "code listed twice";
    const Result r(row.value);
    EXPECT_STREQ(r.GetCodeString(), row.name);
    EXPECT_STREQ(Result::GetCodeString(row.value), row.name);
    // The cast selects the conversion operator rather than GetCodeString, so the two are checked
    // apart.
    EXPECT_STREQ(static_cast<const char*>(r), row.name);
    EXPECT_EQ(std::wstring(r.GetKernelCodeString()), Widen(row.name));
  }
}

// 0x0028, 0x0B04 and 0x4003 lie just past the end of a run of codes, 0x0602 is the gap between
// 0x0601 and 0x0603, and 0xFFFE is one below Pending. 0x10103 has the low 16 bits 0x0103, which
// has no row; it must not read as Pending, since that mapping applies to the stored number 0x103
// as a whole.
TEST(ResultCodeTableTest, UnknownCodesHaveTheUnknownName) {
  for (unsigned long code : {0x0028ul, 0x0602ul, 0x0803ul, 0x0B04ul, 0x4003ul,
                             0x10103ul, 0xFFFEul}) {
    SCOPED_TRACE(code);
    const Result r(code);
    EXPECT_STREQ(r.GetCodeString(), "Unknown result code");
    EXPECT_STREQ(Result::GetCodeString(code), "Unknown result code");
    EXPECT_EQ(std::wstring(r.GetKernelCodeString()), L"Unknown result code");
  }
}

// Stored 0x103 becomes 0xFFFF; the other numbers here are cut to their low 16 bits, so 0xE8010012
// is looked up as 0x0012 and 0xE8010B01 as 0x0B01.
TEST(ResultCodeTableTest, LookupUsesTheNormalisedCode) {
  const Result pending(0x103);
  EXPECT_STREQ(pending.GetCodeString(), "Pending");
  EXPECT_STREQ(Result::GetCodeString(0x103), "Pending");
  EXPECT_EQ(std::wstring(pending.GetKernelCodeString()), L"Pending");
  EXPECT_STREQ(Result(0xE8010012).GetCodeString(), "INVALID_ARGUMENT");
  EXPECT_EQ(std::wstring(Result(0xE8010B01).GetKernelCodeString()),
            L"RESENDS_FAILURE");
  // A number other than zero can still be OK: the low 16 bits of 0x10000 are zero.
  EXPECT_STREQ(Result(0x10000).GetCodeString(), "OK");
}

TEST(ResultCodeTableTest, NamesAreConstantTexts) {
  // The same text object every time: nothing is formatted or copied.
  EXPECT_EQ(Result(Result::BUSY).GetCodeString(),
            Result::GetCodeString(Result::BUSY));
  // Comparing pointers compares addresses, not characters. Both temporaries live until the whole
  // expression ends, so texts held inside the Results would have two addresses and fail here.
  EXPECT_EQ(Result(1).GetKernelCodeString(), Result(1).GetKernelCodeString());
}

}  // namespace
}  // namespace KelvoBaseLib
