/* The C interface between the Savorlark host and its plug-ins. */
#ifndef SL_PLUGIN_API_H
#define SL_PLUGIN_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A size of 0 is the "not implemented" envelope, so the receiver must check size before it reads
   data. */
typedef void (*SlReplyFn)(const uint8_t* data, size_t size,
                          void* reply_ctx);                        /* receiver copies data */
typedef void (*SlMessageHandler)(const uint8_t* data, size_t size, /* data valid during call */
                                 SlReplyFn reply, void* reply_ctx,
                                 void* user_data); /* reply exactly once */
/* Nonzero means the message was handled and *result holds the answer; 0 leaves it to the host. */
typedef int (*SlWindowDelegate)(void* window, uint32_t message, uint64_t wparam, int64_t lparam,
                                int64_t* result, void* user_data);
/* In a 64-bit build the fields sit at offsets 0, 8 and 16, as in the Win32 COPYDATASTRUCT. */
typedef struct SlCopyData {
  uint64_t dwData;
  uint32_t cbData;
  const void* lpData;
} SlCopyData; /* WM_COPYDATA (74) lparam */
typedef struct SlPluginRegistrar SlPluginRegistrar;
/* Plug-ins call through these slots by position, so reordering or removing one breaks those
   already built. */
typedef struct SlHostApi {
  uint32_t version; /* 1 */
  void (*set_message_handler)(SlPluginRegistrar*, const char* channel, SlMessageHandler,
                              void* user_data);
  void (*send_message)(SlPluginRegistrar*, const char* channel, const uint8_t* data, size_t size,
                       SlReplyFn reply /* may be NULL */, void* reply_ctx);
  int (*add_window_delegate)(SlPluginRegistrar*, SlWindowDelegate, void* user_data);
  void (*keep_plugin)(SlPluginRegistrar*, void* plugin,
                      void (*destroy)(void* plugin)); /* owned until exit */
} SlHostApi;
/* Passed back as the first argument of each call in the table. */
struct SlPluginRegistrar {
  const SlHostApi* api;
  void* host_data;
};

#define SL_WM_COPYDATA 74u

#ifdef __cplusplus
}
#endif

#endif /* SL_PLUGIN_API_H */
