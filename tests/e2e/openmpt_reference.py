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
for _name in ("openmpt_module_read_interleaved_stereo", "openmpt_module_read_mono",
              "openmpt_module_read_interleaved_float_stereo", "openmpt_module_read_float_mono"):
    getattr(_lib, _name).restype = ctypes.c_size_t
    getattr(_lib, _name).argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_size_t,
                                     ctypes.c_void_p]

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


def render(path, rate=44100, channels=2, bits=16, repeat=0, filter_length=4, gain=0,
           start_order=None):
    """The samples as native-endian integers: int16, or for 32 bits the float read scaled
    by 2^31, rounded and clipped."""
    module = _open(path)
    _lib.openmpt_module_set_repeat_count(module, repeat)
    _lib.openmpt_module_set_render_param(module, _FILTER_LENGTH, filter_length)
    _lib.openmpt_module_set_render_param(module, _STEREOSEPARATION, 100)
    _lib.openmpt_module_set_render_param(module, _MASTERGAIN, gain)
    _lib.openmpt_module_ctl_set_integer(module, b"dither", 0)
    if start_order is not None:
        _lib.openmpt_module_set_position_order_row(module, start_order, 0)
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
    _lib.openmpt_module_destroy(module)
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
