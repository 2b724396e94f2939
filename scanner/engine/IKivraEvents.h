#pragma once
// The engine's event sinks. Clients derive from CKivraEvents, connect it to
// the engine and override the events they want; the engine calls its sinks
// in the order they connected.

#include "scanner/engine/IKivra.h"

#include <cstdint>

class IKivraEvents {
 public:
  // Settings changed: the client re-reads its controls.
  virtual HRESULT UpdateUIControls() = 0;
  // A picture, a band, progress, the pass's start and end (the type
  // says which; data points at `count` bytes or is null).
  virtual HRESULT ImageCallback(std::int32_t type, std::int32_t a, std::int32_t b,
                                std::int32_t count, std::uint8_t* data) = 0;
  virtual HRESULT SelectionRectChanged() = 0;
  // The output or selection dimensions changed.
  virtual HRESULT DimensionsChanged() = 0;
  // The drawn preview area changed.
  virtual HRESULT DrawRectChanged() = 0;
  // The engine's error code became non-zero (get_LastError reads it).
  virtual HRESULT ErrorHandler() = 0;
  virtual HRESULT HistogramChanged() = 0;
  // A question to the client; the result is the answer.
  virtual HRESULT MessageCallback(std::int32_t code) = 0;
  virtual HRESULT AddRef() = 0;
  virtual HRESULT Release() = 0;

 protected:
  ~IKivraEvents() = default;
};

// The base of client sinks: every event answers E_NOTIMPL. It connects to
// the one engine (made on first use) when constructed with `connect` true
// or on Connect, and disconnects when destroyed.
class CKivraEvents : public IKivraEvents {
 public:
  explicit CKivraEvents(bool connect);
  CKivraEvents(const CKivraEvents&) = delete;
  CKivraEvents& operator=(const CKivraEvents&) = delete;
  virtual ~CKivraEvents();

  void Connect();
  void Disconnect();
  // 0 while not connected.
  std::int32_t Cookie() const { return m_cookie; }

  HRESULT UpdateUIControls() override { return E_NOTIMPL; }
  HRESULT ImageCallback(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        std::uint8_t*) override {
    return E_NOTIMPL;
  }
  HRESULT SelectionRectChanged() override { return E_NOTIMPL; }
  HRESULT DimensionsChanged() override { return E_NOTIMPL; }
  HRESULT DrawRectChanged() override { return E_NOTIMPL; }
  HRESULT ErrorHandler() override { return E_NOTIMPL; }
  HRESULT HistogramChanged() override { return E_NOTIMPL; }
  HRESULT MessageCallback(std::int32_t) override { return E_NOTIMPL; }
  HRESULT AddRef() override { return S_OK; }
  HRESULT Release() override { return S_OK; }

 private:
  std::int32_t m_cookie = 0;
};
