#pragma once
// The constants of Core's discovery as the framework exports them: the
// delegate timers' interval, the session states, the synchronous run's
// mode, the keys of a session's context and the notifications of the
// discovering factories.

inline constexpr double kDMDiscoveryFireInterval = 1e-06;
inline constexpr int kDMDiscoverySessionsNotStarted = 0;
inline constexpr int kDMDiscoverySessionsAreStarted = 1;

extern const char* const kDMDiscoveryPerformMode;               // "DMDiscoveryMode"
extern const char* const kDMDiscoveryOwnerContextKey;           // "DMDiscoveryOwnerContext"
extern const char* const kDMDiscoveryConnectionTypeContextKey;  // "connectionType"
extern const char* const kDMDiscoveryProtocolContextKey;        // "protocol"

extern const char* const kDMDiscoveryWillStartNotification;  // "DMDiscoveryWillStartNotification"
extern const char* const kDMDiscoveryDidStopNotification;    // "DMDiscoveryDidStopNotification"
// "DMDiscoveryDidFindServiceNotification"
extern const char* const kDMDiscoveryDidFindServiceNotification;
// "DMDiscoveryDidRemoveServiceNotification"
extern const char* const kDMDiscoveryDidRemoveServiceNotification;
// "DMDiscoveryDidNotDiscoverNotification"
extern const char* const kDMDiscoveryDidNotDiscoverNotification;
// "DMDiscoveryFilterDidChangeNotification"
extern const char* const kDMDiscoveryFilterDidChangeNotification;
// The service of a find or remove notification's user info.
extern const char* const kDMServiceInfoKey;  // "DMServiceInfoKey"
