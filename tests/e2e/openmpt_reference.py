"""libopenmpt's own render of a module, through ctypes: the judge of the program's exports
with its openmpt engine. Settings as the library takes them; the library is read in
blocks of 1024 frames, where its volume ramps begin as in the program's reads."""

import array
import ctypes

_lib = ctypes.CDLL("libopenmpt.so.0")
_lib.openmpt_module_create_from_memory2.restype = ctypes.c_void_p
_lib.openmpt_module_create_from_memory2.argtypes = [
    ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
    ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
_lib.openmpt_module_destroy.argtypes = [ctypes.c_void_p]
_lib.openmpt_module_set_repeat_count.argtypes = [ctypes.c_void_p, ctypes.c_int32]
_lib.openmpt_module_set_render_param.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int32]
_lib.openmpt_module_ctl_set_integer.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                                ctypes.c_int64]
_lib.openmpt_module_get_duration_seconds.restype = ctypes.c_double
_lib.openmpt_module_get_duration_seconds.argtypes = [ctypes.c_void_p]
_lib.openmpt_module_get_num_subsongs.argtypes = [ctypes.c_void_p]
_lib.openmpt_module_select_subsong.argtypes = [ctypes.c_void_p, ctypes.c_int32]
_lib.openmpt_module_set_position_order_row.restype = ctypes.c_double
_lib.openmpt_module_set_position_order_row.argtypes = [ctypes.c_void_p, ctypes.c_int32,
                                                       ctypes.c_int32]
_lib.openmpt_module_ctl_set_boolean.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_lib.openmpt_module_set_position_seconds.restype = ctypes.c_double
_lib.openmpt_module_set_position_seconds.argtypes = [ctypes.c_void_p, ctypes.c_double]
for _name in ("openmpt_module_read_interleaved_stereo", "openmpt_module_read_mono",
              "openmpt_module_read_interleaved_float_stereo", "openmpt_module_read_float_mono"):
    getattr(_lib, _name).restype = ctypes.c_size_t
    getattr(_lib, _name).argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_size_t,
                                     ctypes.c_void_p]

_lib.openmpt_module_ext_create_from_memory.restype = ctypes.c_void_p
_lib.openmpt_module_ext_create_from_memory.argtypes = [
    ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
    ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
_lib.openmpt_module_ext_get_module.restype = ctypes.c_void_p
_lib.openmpt_module_ext_get_module.argtypes = [ctypes.c_void_p]
_lib.openmpt_module_ext_get_interface.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                                  ctypes.c_void_p, ctypes.c_size_t]
_lib.openmpt_module_ext_destroy.argtypes = [ctypes.c_void_p]
# The interactive interface: a table of function pointers; the mute setters are its 11th
# and 13th entries.
_INTERACTIVE_ENTRIES = 16
_SET_CHANNEL_MUTE = 10
_SET_INSTRUMENT_MUTE = 12
_MUTE_SETTER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int)

_MASTERGAIN = 1
_STEREOSEPARATION = 2
_FILTER_LENGTH = 3
BLOCK = 1024


def _open(path):
    with open(path, "rb") as f:
        data = f.read()
    module = _lib.openmpt_module_create_from_memory2(data, len(data), None, None, None, None,
                                                     None, None, None)
    if not module:
        raise ValueError(f"libopenmpt refuses {path}")
    return module


def duration_ms(path):
    module = _open(path)
    seconds = _lib.openmpt_module_get_duration_seconds(module)
    _lib.openmpt_module_destroy(module)
    return round(seconds * 1000)


def subsong_lengths_ms(path):
    module = _open(path)
    lengths = []
    for subsong in range(_lib.openmpt_module_get_num_subsongs(module)):
        _lib.openmpt_module_select_subsong(module, subsong)
        lengths.append(round(_lib.openmpt_module_get_duration_seconds(module) * 1000))
    _lib.openmpt_module_destroy(module)
    return lengths


def _open_muted(path, muted_channels, muted_instruments):
    """A module whose channels and instruments (from 0) listed are muted through the
    library's interactive interface; (extended module, module)."""
    with open(path, "rb") as f:
        data = f.read()
    extended = _lib.openmpt_module_ext_create_from_memory(data, len(data), None, None, None,
                                                          None, None, None, None)
    if not extended:
        raise ValueError(f"libopenmpt refuses {path}")
    table = (ctypes.c_void_p * _INTERACTIVE_ENTRIES)()
    if not _lib.openmpt_module_ext_get_interface(extended, b"interactive", table,
                                                 ctypes.sizeof(table)):
        raise ValueError("libopenmpt has no interactive interface")
    for entry, listed in ((_SET_CHANNEL_MUTE, muted_channels),
                          (_SET_INSTRUMENT_MUTE, muted_instruments)):
        setter = _MUTE_SETTER(table[entry])
        for number in listed:
            setter(extended, number, 1)
    return extended, _lib.openmpt_module_ext_get_module(extended)


def render(path, rate=44100, channels=2, bits=16, repeat=0, filter_length=4, gain=0,
           start_order=None, subsong=None, from_ms=None, to_ms=None, muted_channels=(),
           muted_instruments=()):
    """The samples as native-endian integers: int16, or for 32 bits the float read scaled
    by 2^31, rounded and clipped. subsong counts from 0. A time range starts at the row
    the library seeks to, the frames up to from_ms rendered and dropped, and holds the
    frames up to to_ms (both counted as ms * rate // 1000 from the song's start). Channels
    and instruments listed (from 0) are muted."""
    extended = None
    if muted_channels or muted_instruments:
        extended, module = _open_muted(path, muted_channels, muted_instruments)
    else:
        module = _open(path)
    _lib.openmpt_module_set_repeat_count(module, repeat)
    _lib.openmpt_module_set_render_param(module, _FILTER_LENGTH, filter_length)
    _lib.openmpt_module_set_render_param(module, _STEREOSEPARATION, 100)
    _lib.openmpt_module_set_render_param(module, _MASTERGAIN, gain)
    _lib.openmpt_module_ctl_set_integer(module, b"dither", 0)
    if subsong is not None:
        _lib.openmpt_module_select_subsong(module, subsong)
    if start_order is not None:
        _lib.openmpt_module_set_position_order_row(module, start_order, 0)
    skip = 0
    if from_ms is not None:
        # The library may land on a later row: earlier times are asked until it is not.
        # The notes sounding there sound on, as they do in a render from the start.
        _lib.openmpt_module_ctl_set_boolean(module, b"seek.sync_samples", 1)
        target = from_ms / 1000
        landed = _lib.openmpt_module_set_position_seconds(module, target)
        step = 0.001
        while round(landed * rate) > from_ms * rate // 1000 and step < 2 * target:
            landed = _lib.openmpt_module_set_position_seconds(module, max(0.0, target - step))
            step *= 2
        skip = from_ms * rate // 1000 - round(landed * rate)
        assert skip >= 0
    limit = None
    if to_ms is not None:
        limit = to_ms * rate // 1000 - (from_ms or 0) * rate // 1000
    out = array.array("h" if bits == 16 else "i")
    if bits == 16:
        buffer = (ctypes.c_int16 * (BLOCK * channels))()
        read = (_lib.openmpt_module_read_mono if channels == 1
                else _lib.openmpt_module_read_interleaved_stereo)
    else:
        buffer = (ctypes.c_float * (BLOCK * channels))()
        read = (_lib.openmpt_module_read_float_mono if channels == 1
                else _lib.openmpt_module_read_interleaved_float_stereo)
    while True:
        got = read(module, rate, BLOCK, buffer)
        if got == 0:
            break
        samples = buffer[:got * channels]
        if bits != 16:
            samples = [max(-2**31, min(2**31 - 1, round(s * 2**31))) for s in samples]
        out.extend(samples)
    if extended:
        _lib.openmpt_module_ext_destroy(extended)
    else:
        _lib.openmpt_module_destroy(module)
    out = out[skip * channels:]
    if limit is not None:
        out = out[:limit * channels]
    return out.tobytes()


def length_text(path):
    """The song's duration as the information table shows a length: minutes:seconds."""
    ms = duration_ms(path)
    return f"{ms // 60000}:{ms // 1000 % 60:02d}"


def channel_count(path):
    """The channels libopenmpt counts: those the patterns use, in formats that store none."""
    module = _open(path)
    _lib.openmpt_module_get_num_channels.argtypes = [ctypes.c_void_p]
    count = _lib.openmpt_module_get_num_channels(module)
    _lib.openmpt_module_destroy(module)
    return count


def _strings(path, get):
    _lib.openmpt_get_string.argtypes = [ctypes.c_char_p]
    _lib.openmpt_free_string.argtypes = [ctypes.c_void_p]
    module = _open(path)
    texts = []
    for value in get(module):
        texts.append(ctypes.string_at(value))
        _lib.openmpt_free_string(value)
    _lib.openmpt_module_destroy(module)
    return texts


def metadata(path, key):
    """A text libopenmpt gives about the module (its UTF-8 bytes): "title", "message_raw"."""
    _lib.openmpt_module_get_metadata.restype = ctypes.c_void_p
    _lib.openmpt_module_get_metadata.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    return _strings(path, lambda m: [_lib.openmpt_module_get_metadata(m, key.encode())])[0]


def names(path, kind):
    """The names libopenmpt gives of the module's "sample"s or "instrument"s, in order."""
    count = getattr(_lib, f"openmpt_module_get_num_{kind}s")
    name = getattr(_lib, f"openmpt_module_get_{kind}_name")
    count.argtypes = [ctypes.c_void_p]
    name.restype = ctypes.c_void_p
    name.argtypes = [ctypes.c_void_p, ctypes.c_int32]
    return _strings(path, lambda m: [name(m, i) for i in range(count(m))])
