#pragma once

// What adding a name to a one-column list (room types, client types) came to.
enum class UniqueAdd { Added, Duplicate, Failed };
