#pragma once
// What the test server (test_server.cpp) adds to the server program for the end-to-end tests.

namespace e2e {

// A command no client sends. In a room of the test server it makes the room build a record off
// the event loop as the server builds its records: the record worker reads the table below,
// then the record "SELECT 'e2e record', <n>" (n counting from 1 in the order asked) goes to the
// logger. A test that keeps the table locked holds those records back.
constexpr int kRecordAfterReadCmd = 9901;
constexpr char kRecordReadTable[] = "e2e_record_reads";
constexpr char kRecordText[] = "SELECT 'e2e record', ";

}  // namespace e2e
