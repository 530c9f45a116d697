/*
 * Tests ReadJson with the manifest and catalog mappings, through helpers that read text into a
 * ZemraManifest or a FileCatalog record. The accepted texts cover case-sensitive keys, skipped
 * unknown members, a last duplicate that replaces earlier ones without merging, explicit nulls
 * against absent keys, and escapes. Every rejected text must raise kJson: grammar breaches, wrong
 * value types, integers out of range and nesting past 64 levels. Further tests cover string
 * scanning at every offset, byte positions in error messages, the record and element caps that
 * ReadJson takes as a third argument, and random mutations that must never give another kind of
 * error.
 */
#include "manifest/json_reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "errors/error.h"
#include "manifest/file_list_serializer.h"
#include "manifest/manifest_serializer.h"
#include "manifest/utf8.h"
#include "tests/support/error_kind.h"

namespace Pellmor::TessaryCommon {
namespace {

using FileEntry = ZemraManifest::FileEntry;
using testing::support::KindOf;

// TakeRecord turns the record ReadJson produced into a ZemraManifest; a top-level null gives a
// null pointer.
std::shared_ptr<ZemraManifest> ReadManifestText(std::string_view text) {
  return TakeRecord<ZemraManifest>(
      ReadJson(text, ManifestSerializer::DefaultInstance().ZemraManifestMapping()));
}

std::shared_ptr<FileCatalog> ReadCatalogText(std::string_view text) {
  return TakeRecord<FileCatalog>(
      ReadJson(text, FileListSerializer::DefaultInstance().FileCatalogMapping()));
}

// Nested(3, '[', ']') gives "[[[]]]", which adds three levels of nesting.
std::string Nested(int levels, char open, char close) {
  return std::string(levels, open) + std::string(levels, close);
}

// What an object without known members yields. Absent members are filled with default-built
// values, including a package list holding two empty lists, rather than left null.
void ExpectDefaults(const ZemraManifest& m) {
  EXPECT_EQ(m.ManifestVersion(), 0);
  EXPECT_EQ(m.GameVersion(), std::string());
  ASSERT_NE(m.BootInfo(), nullptr);
  // EqualsAny compares against a freshly default-made record, so every field must hold its
  // default.
  EXPECT_TRUE(m.BootInfo()->EqualsAny(std::make_unique<ZemraManifest::BootConfig>().get()));
  ASSERT_NE(m.Config(), nullptr);
  EXPECT_TRUE(m.Config()->EqualsAny(std::make_unique<ZemraManifest::PackageConfig>().get()));
  ASSERT_NE(m.PackageList(), nullptr);
  ASSERT_NE(m.PackageList()->BaseContent(), nullptr);
  ASSERT_NE(m.PackageList()->ExtraContent(), nullptr);
  EXPECT_TRUE(m.PackageList()->BaseContent()->empty());
  EXPECT_TRUE(m.PackageList()->ExtraContent()->empty());
  ASSERT_NE(m.BinFileList(), nullptr);
  EXPECT_TRUE(m.BinFileList()->empty());
}

TEST(JsonReadingTest, AcceptedManifestTexts) {
  struct Case {
    std::string text;
    std::function<void(const ZemraManifest&)> check;
  };
  // Keys match case-sensitively and after their escapes are decoded, so ManifestVersion and
  // GAMEVERSION are skipped like $type and $id.
  const Case cases[] = {
      {"{}", ExpectDefaults},
      {" \t\r\n{ } \n", ExpectDefaults},
      {R"({"ManifestVersion":5,"GAMEVERSION":"x"})", ExpectDefaults},
      {R"({"$type":"x","$id":1,"manifestVersion":1})",
       [](const ZemraManifest& m) { EXPECT_EQ(m.ManifestVersion(), 1); }},
      {R"({"manifest\u0056ersion":5,"\u0067ameVersion":"v"})",
       [](const ZemraManifest& m) {
         EXPECT_EQ(m.ManifestVersion(), 5);
         EXPECT_EQ(m.GameVersion(), "v");
       }},
      {R"({"x":{"a":[1,{"b":null},[[]]],"c":"d","e":-1.5e3},"y":[true,false],"manifestVersion":3})",
       [](const ZemraManifest& m) { EXPECT_EQ(m.ManifestVersion(), 3); }},
      {R"({"manifestVersion":1,"manifestVersion":2})",
       [](const ZemraManifest& m) { EXPECT_EQ(m.ManifestVersion(), 2); }},
      {R"({"config":{"cacheFolderBase":2,"autoClearCache":false},"config":{"strictCacheIntegrity":true}})",
       [](const ZemraManifest& m) {
         // The second config object replaces the first entirely, so cacheFolderBase goes back to 0
         // and autoClearCache to its default of true.
         EXPECT_EQ(m.Config()->CacheFolderBase(), 0) << "nothing merged";
         EXPECT_TRUE(m.Config()->AutoClearCache());
         EXPECT_TRUE(m.Config()->StrictCacheIntegrity());
       }},
      {R"({"config":{"cacheFolderBase":2}})",
       [](const ZemraManifest& m) {
         // Members missing from a present config keep their defaults: UseMemoryStream and
         // AutoClearCache are true, and StrictCacheIntegrity is false.
         EXPECT_EQ(m.Config()->CacheFolderBase(), 2);
         EXPECT_TRUE(m.Config()->UseMemoryStream());
         EXPECT_TRUE(m.Config()->AutoClearCache());
         EXPECT_FALSE(m.Config()->StrictCacheIntegrity());
       }},
      {R"({"manifestVersion":2147483647})",
       [](const ZemraManifest& m) { EXPECT_EQ(m.ManifestVersion(), 2147483647); }},
      {R"({"manifestVersion":-2147483648})",
       [](const ZemraManifest& m) { EXPECT_EQ(m.ManifestVersion(), -2147483647 - 1); }},
      {R"({"manifestVersion":7,"manifestVersion":-0})",
       [](const ZemraManifest& m) { EXPECT_EQ(m.ManifestVersion(), 0); }},
      {R"({"gameVersion":null,"bootInfo":null,"config":null,"packageList":null,"binFileList":null})",
       [](const ZemraManifest& m) {
         // An explicit null leaves a member null or without a value, unlike an absent key, which
         // gets the default.
         EXPECT_FALSE(m.GameVersion().has_value());
         EXPECT_EQ(m.BootInfo(), nullptr);
         EXPECT_EQ(m.Config(), nullptr);
         EXPECT_EQ(m.PackageList(), nullptr);
         EXPECT_EQ(m.BinFileList(), nullptr);
       }},
      {R"({"bootInfo":{}})",
       [](const ZemraManifest& m) {
         ASSERT_NE(m.BootInfo(), nullptr);
         EXPECT_EQ(m.BootInfo()->ExeLocation(), std::string());
       }},
      {R"({"bootInfo":{"exeLocation":"a","exeLocation":"b","useBaseFolderForSaves":true,
           "extraArgs":"-x \"y\"","gameName":"G","quayholdLocation":"Q"}})",
       [](const ZemraManifest& m) {
         EXPECT_EQ(m.BootInfo()->ExeLocation(), "b");
         EXPECT_TRUE(m.BootInfo()->UseBaseFolderForSaves());
         EXPECT_EQ(m.BootInfo()->ExtraArgs(), "-x \"y\"");
         EXPECT_EQ(m.BootInfo()->GameName(), "G");
         EXPECT_EQ(m.BootInfo()->QuayholdLocation(), "Q");
       }},
      {R"({"config":{"zemraPassword":"p","zemraIv":null,"useMemoryStream":false,
           "cacheFolderBase":-3,"cacheFolderPath":"a/b","autoClearCache":false,
           "strictCacheIntegrity":true}})",
       [](const ZemraManifest& m) {
         const auto& c = *m.Config();
         EXPECT_EQ(c.ZemraPassword(), "p");
         EXPECT_FALSE(c.ZemraIv().has_value());
         EXPECT_FALSE(c.UseMemoryStream());
         EXPECT_EQ(c.CacheFolderBase(), -3);
         EXPECT_EQ(c.CacheFolderPath(), "a/b");
         EXPECT_FALSE(c.AutoClearCache());
         EXPECT_TRUE(c.StrictCacheIntegrity());
       }},
      {R"({"packageList":{}})",
       [](const ZemraManifest& m) {
         ASSERT_NE(m.PackageList(), nullptr);
         // An explicit empty packageList leaves both lists null, whereas the default made for an
         // absent packageList holds two empty lists.
         EXPECT_EQ(m.PackageList()->BaseContent(), nullptr);
         EXPECT_EQ(m.PackageList()->ExtraContent(), nullptr);
       }},
      {R"({"packageList":{"baseContent":[]}})",
       [](const ZemraManifest& m) {
         ASSERT_NE(m.PackageList()->BaseContent(), nullptr);
         EXPECT_TRUE(m.PackageList()->BaseContent()->empty());
         EXPECT_EQ(m.PackageList()->ExtraContent(), nullptr);
       }},
      {R"({"packageList":{"extraContent":[{"packageId":"a","packageLocation":"l","packageVersion":-4},
           {"packageId":"b"},null]}})",
       [](const ZemraManifest& m) {
         const auto& extra = *m.PackageList()->ExtraContent();
         ASSERT_EQ(extra.size(), 3u);
         EXPECT_EQ(extra[0]->PackageId(), "a");
         EXPECT_EQ(extra[0]->PackageLocation(), "l");
         EXPECT_EQ(extra[0]->PackageVersion(), -4);
         EXPECT_EQ(extra[1]->PackageId(), "b");
         EXPECT_FALSE(extra[1]->PackageLocation().has_value());
         // An absent packageVersion reads as 0, and a null element stays a null entry in the list.
         EXPECT_EQ(extra[1]->PackageVersion(), 0);
         EXPECT_EQ(extra[2], nullptr);
       }},
      {R"({"binFileList":[null,{}]})",
       [](const ZemraManifest& m) {
         ASSERT_EQ(m.BinFileList()->size(), 2u);
         EXPECT_EQ((*m.BinFileList())[0], nullptr);
         ASSERT_NE((*m.BinFileList())[1], nullptr);
         EXPECT_FALSE((*m.BinFileList())[1]->FileName().has_value());
         EXPECT_FALSE((*m.BinFileList())[1]->FileHash().has_value());
       }},
      {R"({"binFileList":[{"fileHash":"h","fileName":"n","fileName":"m","size":3}]})",
       [](const ZemraManifest& m) {
         ASSERT_EQ(m.BinFileList()->size(), 1u);
         // The later fileName wins, as duplicates do at every level.
         EXPECT_EQ((*m.BinFileList())[0]->FileName(), "m");
         EXPECT_EQ((*m.BinFileList())[0]->FileHash(), "h");
       }},
      {R"({"gameVersion":"\"\\\/\b\f\n\r\t\u00e9\u20AC\ud83d\ude00 /"})",
       [](const ZemraManifest& m) {
         // The surrogate pair joins into one four-byte UTF-8 sequence, and the escaped slash comes
         // out as a plain one.
         EXPECT_EQ(m.GameVersion(), "\"\\/\b\f\n\r\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 /");
       }},
      {R"({"gameVersion":""})", [](const ZemraManifest& m) { EXPECT_EQ(m.GameVersion(), ""); }},
      // A value under a key without a member is skipped whatever it holds,
      // numbers beyond any machine type included.
      {R"({"zz":1e309,"manifestVersion":2})",
       [](const ZemraManifest& m) { EXPECT_EQ(m.ManifestVersion(), 2); }},
      {"{\"zz\":[-" + std::string(400, '9') + ".5e-99999,{\"y\":1E+999999}],\"manifestVersion\":4}",
       [](const ZemraManifest& m) { EXPECT_EQ(m.ManifestVersion(), 4); }},
      {R"({"bootInfo":{"size":18446744073709551616,"gameName":"g"}})",
       [](const ZemraManifest& m) { EXPECT_EQ(m.BootInfo()->GameName(), "g"); }},
      {R"({"packageList":{"baseContent":[{"packageVersion":7,"weight":-1e400}]}})",
       [](const ZemraManifest& m) {
         // The unknown weight lies beyond the range of double; because it is skipped, the text is
         // still accepted.
         EXPECT_EQ(m.PackageList()->BaseContent()->at(0)->PackageVersion(), 7);
       }},
      // 64 levels: the top-level object and 63 arrays under a skipped key.
      {"{\"skipped\":" + Nested(63, '[', ']') + "}", ExpectDefaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::shared_ptr<ZemraManifest> manifest;
    try {
      manifest = ReadManifestText(c.text);
    } catch (const errors::Error& error) {
      // A throw is recorded as a failure and the case is skipped, so the later cases still run.
      ADD_FAILURE() << error.what();
      continue;
    }
    ASSERT_NE(manifest, nullptr);
    c.check(*manifest);
  }
}

// Strings are scanned several bytes at a time: a quotation mark, an escape or
// a control character must be found wherever it stands.
TEST(JsonReadingTest, StringsOfEveryLengthWithAStopAnywhere) {
  // Every length from 0 to 24 and every insertion point from start to end, so the stop lands at
  // each position a multi-byte scan could reach.
  for (std::size_t length = 0; length <= 24; ++length) {
    std::string plain(length, 'a');
    for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<char>('a' + i % 26);
    for (std::size_t at = 0; at <= length; ++at) {
      SCOPED_TRACE("length " + std::to_string(length) + ", at " + std::to_string(at));
      std::string escaped = plain;
      escaped.insert(at, "\\\"\\u00e9");
      std::string expected = plain;
      expected.insert(at, "\"\xC3\xA9");
      EXPECT_EQ(ReadManifestText(R"({"gameVersion":")" + escaped + R"("})")->GameVersion(),
                expected);

      std::string broken = plain;
      // 0x1F is the highest control character, and JSON forbids it unescaped inside a string.
      broken.insert(at, 1, '\x1F');
      EXPECT_EQ(KindOf([&] { ReadManifestText(R"({"gameVersion":")" + broken + R"("})"); }),
                errors::ErrorKind::kJson);
      EXPECT_EQ(KindOf([&] { ReadManifestText(R"({"gameVersion":")" + plain.substr(0, at)); }),
                errors::ErrorKind::kJson)
          << "the text ends inside the string";
    }
  }
}

TEST(JsonReadingTest, TopLevelNullGivesNoRecord) {
  // Leading and trailing whitespace around the null is allowed, and the catalog mapping behaves
  // the same way.
  EXPECT_EQ(ReadManifestText("null"), nullptr);
  EXPECT_EQ(ReadManifestText(" \n null \t"), nullptr);
  EXPECT_EQ(ReadCatalogText("null"), nullptr);
}

TEST(JsonReadingTest, RejectedManifestTexts) {
  const std::string rejected[] = {
      // Not exactly one value.
      "",
      "   ",
      "{} {}",
      "{}x",
      "{} null",
      // The tokenizer alone would stop at a NUL character as at the end.
      std::string("{}\0", 3),
      std::string("null\0 x", 7),
      std::string("{} \0{}", 6),
      std::string("{\"gameVersion\":\"a\0\"}", 20),
      std::string("\0{}", 3),
      "{",
      R"({"manifestVersion":1)",
      // Comments, trailing commas, other grammar breaches.
      "{} // note",
      "/* note */ {}",
      "{/**/}",
      R"({"manifestVersion":1,})",
      R"({"binFileList":[null,]})",
      "{'manifestVersion':1}",
      R"({manifestVersion:1})",
      "{\"gameVersion\":\"a\x01\"}",
      R"({"gameVersion":tru})",
      // A byte-order mark is no whitespace.
      "\xEF\xBB\xBF{}",
      "{}\xEF\xBB\xBF",
      "\xEF\xBF\xBD{}",
      // Other top-level values.
      "[]",
      "\"text\"",
      "1",
      "true",
      "false",
      // Integers.
      R"({"manifestVersion":2147483648})",
      R"({"manifestVersion":-2147483649})",
      R"({"manifestVersion":1.0})",
      R"({"manifestVersion":1e1})",
      R"({"manifestVersion":1E2})",
      R"({"manifestVersion":-0.0})",
      R"({"manifestVersion":99999999999999999999})",
      R"({"manifestVersion":-99999999999999999999})",
      R"({"manifestVersion":18446744073709551615})",
      R"({"manifestVersion":"3"})",
      R"({"manifestVersion":null})",
      R"({"manifestVersion":true})",
      R"({"manifestVersion":01})",
      R"({"manifestVersion":+1})",
      R"({"manifestVersion":NaN})",
      R"({"manifestVersion":Infinity})",
      R"({"manifestVersion":0x10})",
      R"({"manifestVersion":1e309})",
      R"({"gameVersion":1e309})",
      R"({"bootInfo":{"useBaseFolderForSaves":-1e400}})",
      // Skipped values are held to the grammar all the same.
      R"({"zz":[1,,2]})",
      R"({"zz":[1 2]})",
      R"({"zz":{"k" 1}})",
      R"({"zz":tru})",
      R"({"zz":-})",
      R"({"zz":1.})",
      R"({"zz":1e})",
      R"({"zz":"\ud800"})",
      R"({"\udc00":1})",
      R"({"config":{"cacheFolderBase":[]}})",
      R"({"packageList":{"baseContent":[{"packageVersion":null}]}})",
      // Booleans.
      R"({"bootInfo":{"useBaseFolderForSaves":null}})",
      R"({"bootInfo":{"useBaseFolderForSaves":"true"}})",
      R"({"bootInfo":{"useBaseFolderForSaves":1}})",
      // Strings.
      R"({"gameVersion":5})",
      R"({"gameVersion":{}})",
      R"({"gameVersion":[]})",
      R"({"gameVersion":false})",
      R"({"gameVersion":"\ud800"})",
      R"({"gameVersion":"\udc00"})",
      R"({"gameVersion":"\ud800\u0041"})",
      R"({"gameVersion":"\x"})",
      // Records and lists.
      R"({"bootInfo":[]})",
      R"({"bootInfo":1})",
      R"({"bootInfo":"x"})",
      R"({"config":true})",
      R"({"packageList":[]})",
      R"({"binFileList":{}})",
      R"({"binFileList":"x"})",
      R"({"binFileList":[1]})",
      R"({"binFileList":["x"]})",
      R"({"binFileList":[[]]})",
      R"({"binFileList":[true]})",
      R"({"binFileList":[{"fileName":1}]})",
      R"({"packageList":{"baseContent":{}}})",
      R"({"packageList":{"extraContent":[[]]}})",
      // 65 levels, inside a skipped value and inside read ones.
      "{\"skipped\":" + Nested(64, '[', ']') + "}",
      "{\"skipped\":" + Nested(64, '{', '}') + "}",
      Nested(100000, '[', ']'),
      std::string(100000, '['),
  };
  for (const std::string& text : rejected) {
    // Only the first 80 bytes are shown, since some texts run to 100000 bytes.
    const std::string shown = text.substr(0, 80);
    EXPECT_EQ(KindOf([&] { ReadManifestText(text); }, shown), errors::ErrorKind::kJson) << shown;
  }
}

TEST(JsonReadingTest, ErrorsGiveTheirPosition) {
  struct Case {
    std::string text;
    std::vector<std::string> in_message;
  };
  // Byte offsets start at 0. In "{} x" the x is at 3. In the zz case the second comma is at 9. In
  // the gameVersion case the backslash that starts the lone surrogate is at 18.
  const Case cases[] = {
      {"{} x", {"at byte 3"}},
      {"", {"at byte 0"}},
      {"\xEF\xBB\xBF{}", {"at byte 0", "U+FEFF"}},
      {R"({"zz":[1,,2]})", {"at byte 9"}},
      {R"({"gameVersion":"ab\ud800"})", {"at byte 18", "surrogate"}},
      {std::string("{} \0 x", 6), {"at byte 3", "U+0000"}},
      // Near the 1 at 55, naming the member.
      {R"({"gameVersion":"v","bootInfo":{"useBaseFolderForSaves":1}})",
       {"at byte 5", "useBaseFolderForSaves"}},
  };
  for (const Case& c : cases) {
    try {
      ReadManifestText(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const errors::Error& error) {
      for (const std::string& part : c.in_message) {
        // Each expected part only has to appear somewhere in the message.
        EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
      }
    }
  }
}

TEST(JsonReadingTest, CatalogTexts) {
  auto entries = [](const std::shared_ptr<FileCatalog>& catalog) {
    std::string listed;
    for (const auto& entry : *catalog->Catalog()) {
      if (entry == nullptr) {
        listed += "null;";
        continue;
      }
      listed +=
          entry->FileName().value_or("<none>") + "=" + entry->FileHash().value_or("<none>") + ";";
    }
    return listed;
  };
  struct Case {
    const char* text;
    const char* entries;
  };
  // Catalog with a capital C is skipped, unknown members inside an entry are skipped, and a second
  // catalog replaces the first.
  const Case accepted[] = {
      {"{}", ""},
      {R"({"catalog":[]})", ""},
      {R"({"Catalog":[{"fileName":"a"}]})", ""},
      {R"({"catalog":[null,{}]})", "null;<none>=<none>;"},
      {R"({"catalog":[{"fileName":"a","fileHash":"ABC","size":1,"x":{"y":[]}},{"fileName":"a","fileHash":null}]})",
       "a=ABC;a=<none>;"},
      {R"({"catalog":[{"fileName":"x"}],"catalog":[{"fileHash":"h"}]})", "<none>=h;"},
  };
  for (const Case& c : accepted) {
    const auto catalog = ReadCatalogText(c.text);
    ASSERT_NE(catalog, nullptr) << c.text;
    ASSERT_NE(catalog->Catalog(), nullptr) << c.text;
    EXPECT_EQ(entries(catalog), c.entries) << c.text;
  }
  // An explicit null gives no list, while an absent catalog gives an empty one, as the "{}" case
  // shows.
  const auto absent = ReadCatalogText(R"({"catalog":null})");
  ASSERT_NE(absent, nullptr);
  EXPECT_EQ(absent->Catalog(), nullptr);

  const char* rejected[] = {
      R"({"catalog":{}})",
      R"({"catalog":"x"})",
      R"({"catalog":1})",
      R"({"catalog":true})",
      "[]",
      R"({"catalog":["x"]})",
      R"({"catalog":[1]})",
      R"({"catalog":[{"fileName":1}]})",
      R"({"catalog":[{"fileHash":[]}]})",
      R"({"catalog":[{}],})",
  };
  for (const char* text : rejected) {
    EXPECT_EQ(KindOf([&] { ReadCatalogText(text); }, text), errors::ErrorKind::kJson) << text;
  }
}

TEST(JsonReadingTest, RecordAndElementCaps) {
  const TypeMapping& root = FileListSerializer::DefaultInstance().FileCatalogMapping();
  // The catalog and three entries; skipped values make no records.
  const std::string records = R"({"catalog":[{},null,{},{"x":{}}],"skipped":[{},{}]})";
  // Of the records here, the null entry makes none and the object under x is skipped. A cap of 4
  // lets all of them through and a cap of 3 raises kTooLarge, so reaching the cap exactly is
  // allowed.
  EXPECT_NO_THROW(ReadJson(records, root, 4));
  EXPECT_EQ(KindOf([&] { ReadJson(records, root, 3); }), errors::ErrorKind::kTooLarge);
  // Eight list elements: within twice a cap of 4, beyond twice a cap of 3.
  const std::string elements = R"({"catalog":[null,null,null,null,null,null,null,null]})";
  // Null elements count toward the limit even though they create no records.
  EXPECT_NO_THROW(ReadJson(elements, root, 4));
  EXPECT_EQ(KindOf([&] { ReadJson(elements, root, 3); }), errors::ErrorKind::kTooLarge);
}

// Random and damaged input must end in a result or a JSON error: never a
// crash, a hang or an error of another kind.
TEST(JsonReadingTest, HostileInputGivesJsonErrors) {
  // Touches every record type and list at least once, so mutations can land inside each of them.
  const std::string valid =
      R"({"manifestVersion":3,"gameVersion":"1.2","bootInfo":{"exeLocation":"bin/game",)"
      R"("useBaseFolderForSaves":true,"extraArgs":"-x"},"config":{"cacheFolderBase":2,)"
      R"("cacheFolderPath":"c/d","autoClearCache":false},"packageList":{"baseContent":)"
      R"([{"packageId":"p","packageVersion":1},null],"extraContent":[]},)"
      R"("binFileList":[{"fileName":"a","fileHash":"b"},null]})";
  std::mt19937 random(20240607);
  // Mixes JSON punctuation, digits and number signs, the letters of the literals, whitespace, a
  // two-byte UTF-8 character and a lone 0xFF byte.
  const std::string alphabet = "{}[]:,\"\\0123456789-+.eE truefalsn\t\n\xC3\xA9\xFF";
  auto attempt = [](const std::string& bytes) {
    // The bytes pass through DecodeUtf8 first, and its result, not the raw bytes, is what the
    // reader sees.
    const std::string text = DecodeUtf8(bytes);
    try {
      ReadManifestText(text);
    } catch (const errors::Error& error) {
      // Any exception that is not an errors::Error escapes the lambda and fails the test.
      EXPECT_EQ(error.kind(), errors::ErrorKind::kJson) << error.what();
    }
  };
  for (int round = 0; round < 3000; ++round) {
    std::string mutated = valid;
    // One to four edits, each one replacing a byte, deleting 1 to 8 bytes, or inserting one byte.
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % mutated.size();
      switch (random() % 3) {
        case 0: mutated[at] = alphabet[random() % alphabet.size()]; break;
        case 1: mutated.erase(at, 1 + random() % 8); break;
        default: mutated.insert(at, 1, alphabet[random() % alphabet.size()]); break;
      }
    }
    attempt(mutated);
    // Besides the mutated text, each round also tries up to 63 characters drawn from the same
    // alphabet.
    std::string noise(random() % 64, '\0');
    for (char& c : noise) c = alphabet[random() % alphabet.size()];
    attempt(noise);
  }
}

}  // namespace
}  // namespace Pellmor::TessaryCommon
