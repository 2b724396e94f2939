/*
 * Checks two reference-counted streams over Core Foundation data: one reads from a CFDataRef at a
 * movable position, the other appends to a CFMutableDataRef. Both are taken through opening, use,
 * closing and reopening on another buffer, and must throw when used while closed or in the
 * direction they do not support. Data returned by a read belongs to the caller, and a helper turns
 * it into a string and releases it.
 */
#include "driver/options/CFDataStream.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/orvutils/AOrvException.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;

CFDataRef Bytes(const char* text) {
  return CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text),
                      static_cast<CFIndex>(std::char_traits<char>::length(text)));
}

// The bytes of a read result ("<null>" for none), releasing it.
std::string Take(CFDataRef data) {
  // Null stands for "nothing left to read" and must stay distinct from the empty data that Read(0)
  // returns.
  if (data == nullptr) {
    return "<null>";
  }
  std::string text(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                   static_cast<size_t>(CFDataGetLength(data)));
  CFRelease(data);
  return text;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture and get the stream as
// their argument.
std::string Message(void (*call)(IStream*), IStream* stream) {
  try {
    call(stream);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no exception";
}

TEST(ACFDataReadStream, ReadsAndMoves) {
  CFDataRef source = Bytes("abcdef");
  ACFDataReadStream* stream = ACFDataReadStream::OpenStream(source);
  CFRelease(source);  // the stream keeps its own reference
  EXPECT_EQ(stream->GetRetainCount(), 1);
  // A read of zero bytes yields empty data, not null, and leaves the position at 0.
  EXPECT_EQ(Take(stream->Read(0)), "");
  EXPECT_EQ(stream->GetBufferPos(), 0);
  EXPECT_EQ(Take(stream->Read(2)), "ab");
  // Position 2 less 10 stops at 0 instead of going negative.
  stream->MoveBufferPos(-10);
  EXPECT_EQ(stream->GetBufferPos(), 0);
  stream->MoveBufferPos(3);
  // From position 3 of six bytes, a request for 100 is cut to the three that remain.
  EXPECT_EQ(Take(stream->Read(100)), "def");
  EXPECT_TRUE(stream->IsEndOfStream());
  EXPECT_FALSE(stream->HasDataToRead());
  EXPECT_EQ(Take(stream->ReadAll()), "<null>");
  stream->MoveBufferPos(-2);
  EXPECT_EQ(Take(stream->ReadAvailable()), "ef");
  // Moving past the end is allowed and remembered: 6 + 50 = 56, the position still reported after
  // Close below.
  stream->MoveBufferPos(50);
  EXPECT_EQ(Take(stream->Read(1)), "<null>");

  EXPECT_EQ(Message([](IStream* s) { s->Write(nullptr); }, stream),
            "The stream does not support write operation");
  EXPECT_FALSE(stream->CanWrite());

  stream->Close();
  stream->Close();
  EXPECT_EQ(stream->GetBuffer(), nullptr);
  EXPECT_EQ(Message([](IStream* s) { s->Read(1); }, stream), "The stream is not opened");
  stream->MoveBufferPos(1);  // closed: nothing changes
  EXPECT_EQ(stream->GetBufferPos(), 56);
  EXPECT_THROW(stream->Open(), AOrvBadParameterException);  // no source any more

  // A new source is read from its start.
  CFDataRef next = Bytes("xyz");
  // Resets the position as well: left at 56, it would be past the end of these three bytes.
  stream->OpenWithNewSource(next);
  CFRelease(next);
  EXPECT_THROW(stream->OpenWithNewSource(next), AOrvNotReadyException);
  EXPECT_EQ(Take(stream->ReadAll()), "xyz");
  // Moves by the extremes stay within 0 and the largest position.
  stream->MoveBufferPos(std::numeric_limits<long>::max());
  // The position was 3, so a plain addition of the largest long would overflow; the sum has to be
  // capped and still count as the end.
  EXPECT_TRUE(stream->IsEndOfStream());
  EXPECT_EQ(Take(stream->Read(1)), "<null>");
  stream->MoveBufferPos(std::numeric_limits<long>::min());
  EXPECT_EQ(stream->GetBufferPos(), 0);
  EXPECT_EQ(Take(stream->Read(1)), "x");
  stream->Release();
}

TEST(ACFDataReadStream, CreationFailures) {
  try {
    ACFDataReadStream::CreateStream(nullptr);
    FAIL();
  } catch (const AOrvBadParameterException& e) {
    EXPECT_STREQ(e.what(), "NULL pointer for a stream's buffer passed");
  }
  CFDataRef empty = Bytes("");
  ACFDataReadStream* stream = ACFDataReadStream::OpenStream(empty);
  CFRelease(empty);
  EXPECT_TRUE(stream->IsEndOfStream());
  EXPECT_EQ(Take(stream->Read(1)), "<null>");
  try {
    // OpenStream has already opened the stream, even though its source is empty.
    stream->Open();
    FAIL();
  } catch (const AOrvNotReadyException& e) {
    EXPECT_STREQ(e.what(), "The stream is already opened");
  }
  stream->Release();
}

TEST(ACFDataWriteStream, AppendsToItsDestination) {
  // Without a destination, Open makes one.
  ACFDataWriteStream* own = ACFDataWriteStream::OpenStream(nullptr);
  CFDataRef piece = Bytes("12");
  EXPECT_EQ(own->WriteAvailable(piece), 2u);
  // A null piece counts as zero bytes written, not as a failure.
  EXPECT_EQ(own->WriteAvailable(nullptr), 0u);
  EXPECT_EQ(CFDataGetLength(own->GetBuffer()), 2);
  EXPECT_TRUE(own->IsEndOfStream());
  EXPECT_EQ(Message([](IStream* s) { s->ReadAll(); }, own),
            "The stream does not support read operation");
  own->Release();

  // A caller's destination holds everything written after Close.
  CFMutableDataRef destination = CFDataCreateMutable(kCFAllocatorDefault, 0);
  ACFDataWriteStream* stream = ACFDataWriteStream::CreateStream(destination);
  // CreateStream leaves the stream closed, unlike OpenStream, so Open has to come before the first
  // real write.
  EXPECT_FALSE(stream->CanWrite());
  stream->Write(nullptr);  // closed, but nothing to write: no failure
  EXPECT_EQ(Message(
                [](IStream* s) {
                  CFDataRef data = Bytes("x");
                  try {
                    // The write is expected to throw, so the data is released on that path before
                    // the exception goes on to Message.
                    s->Write(data);
                  } catch (...) {
                    CFRelease(data);
                    throw;
                  }
                  CFRelease(data);
                },
                stream),
            "The stream is not opened");
  stream->Open();
  stream->Write(piece);
  stream->Write(piece);
  stream->Close();
  EXPECT_EQ(stream->GetBuffer(), nullptr);
  // Take releases what it is given, so it gets a copy; the destination is still needed below.
  EXPECT_EQ(Take(CFDataCreateCopy(kCFAllocatorDefault, destination)), "1212");
  // Null is refused here, whereas OpenStream(nullptr) above made a buffer of its own.
  EXPECT_THROW(stream->OpenWithNewDestination(nullptr), AOrvBadParameterException);
  stream->OpenWithNewDestination(destination);
  stream->Release();  // closes through Finalize
  CFRelease(destination);
  CFRelease(piece);
}

}  // namespace
