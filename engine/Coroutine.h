#pragma once
// The coroutine library types under one name, engine::coro, whichever header the standard library
// has: <coroutine>, or <experimental/coroutine> in the older libc++ the browser build uses.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
// Code written against <coroutine> names these types in std; the compiler itself finds the traits
// in std::experimental there, so only the library types are named here, never coroutine_traits.
namespace std {
using experimental::coroutine_handle;
using experimental::suspend_always;
using experimental::suspend_never;
}  // namespace std
#else
#error "no coroutine support in this standard library"
#endif
