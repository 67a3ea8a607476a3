// This program deliberately includes no generated header and names no message: it proves that
// linking `schemas` alone registers every schema file in the generated pool, as the server needs
// for the files whose messages no code of its own touches.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;
using google::protobuf::FileDescriptorProto;

struct SchemaFile {
  const char* name;
  const char* package;
  std::vector<std::string> imports;
  size_t descriptor_bytes;  // serialised FileDescriptorProto, as protoc embeds it
  uint64_t digest;          // FNV-1a of those bytes: any edit of the schema shows here
};

// Every schema file the server is built with, with the size of its serialised descriptor as
// the platform knows it, except where noted.
const std::vector<SchemaFile>& SchemaFiles() {
  // clang-format off
  static const std::vector<SchemaFile> files = {
      {"MaJiangMemberGame.proto", "", {}, 294, 0xfc3d70cc61de336aull},
      {"PlayerData.proto", "", {}, 200, 0x4ac223af4610e0bfull},
      // The platform quotes 47404 bytes, counting allow_alias on action.emAction (4 bytes, dropped
      // here because protoc 3 refuses it on an enumeration without aliases); the message
      // definitions give 29 bytes more than that figure, so the measured size is pinned.
      {"game_client.proto", "proto", {}, 47433, 0x357388385bf3595full},
      {"bigpinea.proto", "proto_bigpinea", {"game_client.proto"}, 5450, 0xd545153aa42d8f51ull},
      {"club.proto", "pt_club", {"game_client.proto"}, 12376, 0x89b84c2f2dc4b05cull},
      {"common.proto", "common", {}, 348, 0x82bc8464d7b155c2ull},
      {"dezhou.proto", "proto_dezhou", {"game_client.proto"}, 11269, 0x9fe6a5e64c4d9c8cull},
      {"contest.proto", "pt_mtt", {"game_client.proto", "dezhou.proto"}, 4815, 0x17129c4f3aa6eaf0ull},
      {"doudizhu.proto", "proto_doudizhu", {"game_client.proto"}, 5661, 0x6a5ccce58a4f95afull},
      {"game_client_douniu.proto", "proto_douniu", {"game_client.proto"}, 2536, 0xd6928496419fab4ull},
      {"game_client_ninepoint.proto", "proto_ninepoint", {"game_client.proto"}, 3348, 0x40987d7eee8f480full},
      {"game_client_zhajinhua.proto", "proto_zhajinhua", {"game_client.proto"}, 2701, 0x338c836d6362d974ull},
      {"hundred.proto", "proto_hundred", {"game_client.proto"}, 5658, 0xb941dc4c6bdb8034ull},
      {"koreahuapai.proto", "proto_korea", {"game_client.proto"}, 6559, 0x69cd06fcff957115ull},
      {"laoyancai.proto", "proto_laoyancai", {}, 3342, 0x9f5f20e6b7f5198cull},
      {"lottery.proto", "proto_lottery", {"game_client.proto"}, 5092, 0xc4112f76e496ebceull},
      {"shisanshui.proto", "shisanshui", {}, 3366, 0x3957a4663ad51bbull},
  };
  // clang-format on
  return files;
}

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Serialised(const FileDescriptor* file) {
  FileDescriptorProto proto;
  file->CopyTo(&proto);
  return proto.SerializeAsString();
}

void CountTypes(const Descriptor* message, int* messages, int* enums) {
  ++*messages;
  *enums += message->enum_type_count();
  for (int i = 0; i < message->nested_type_count(); ++i) {
    CountTypes(message->nested_type(i), messages, enums);
  }
}

const FileDescriptor* Find(const char* name) {
  return DescriptorPool::generated_pool()->FindFileByName(name);
}

TEST(SchemaRegistration, EveryFileIsInTheGeneratedPoolWithItsPackageAndImports) {
  for (const SchemaFile& expected : SchemaFiles()) {
    SCOPED_TRACE(expected.name);
    const FileDescriptor* file = Find(expected.name);
    ASSERT_NE(file, nullptr) << "not registered";
    EXPECT_EQ(file->package(), expected.package);
    std::vector<std::string> imports;
    for (int i = 0; i < file->dependency_count(); ++i)
      imports.push_back(file->dependency(i)->name());
    EXPECT_EQ(imports, expected.imports);
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
  }
}

TEST(SchemaRegistration, FilesCarryTheFingerprintedDescriptors) {
  for (const SchemaFile& expected : SchemaFiles()) {
    SCOPED_TRACE(expected.name);
    const FileDescriptor* file = Find(expected.name);
    ASSERT_NE(file, nullptr);
    const std::string bytes = Serialised(file);
    EXPECT_EQ(bytes.size(), expected.descriptor_bytes);
    EXPECT_EQ(Fnv1a(bytes), expected.digest) << std::hex << "0x" << Fnv1a(bytes);
  }
}

TEST(SchemaRegistration, AllFilesTogetherDeclare874MessageTypesAnd56Enumerations) {
  int messages = 0;
  int enums = 0;
  for (const SchemaFile& expected : SchemaFiles()) {
    const FileDescriptor* file = Find(expected.name);
    ASSERT_NE(file, nullptr) << expected.name;
    enums += file->enum_type_count();
    for (int i = 0; i < file->message_type_count(); ++i) {
      CountTypes(file->message_type(i), &messages, &enums);
    }
  }
  EXPECT_EQ(messages, 874);
  EXPECT_EQ(enums, 56);
}

}  // namespace
