"""The seven sound clips: short effects for a voice-message program,
synthesised with sox (and one spoken phrase from espeak-ng), encoded with
lame as mono CBR MPEG-1 Layer III, tagged here by hand."""

import os
import random
import struct

from tools import ESPEAK, LAME, SOX, run


class Clip:
    def __init__(self, title, kbps, rate, recipe, category, id3v1=False,
                 artist=None, private=None):
        self.title = title          # hyphen-joined words; the manifest line adds ".mp3"
        self.kbps = kbps
        self.rate = rate            # samples per second
        self.recipe = recipe        # function(clip, work dir) -> wav path
        self.category = category    # TXXX value
        self.id3v1 = id3v1
        self.artist = artist        # TPE1, when present
        self.private = private      # PRIV payload, when present

    @property
    def line(self):
        return self.title + ".mp3"

    @property
    def stored_name(self):
        return self.title.replace("-", "").upper()


# --- sox building blocks --------------------------------------------------------

def sox_synth(out, rate, duration, *effects):
    """A synthesised mono 16-bit WAV. -R keeps the noise generators
    repeatable and -D leaves out dither, so every run gives the same bytes."""
    run([SOX, "-R", "-D", "-r", str(rate), "-c", "1", "-n",
         "-b", "16", "-r", str(rate), "-c", "1", out,
         "synth", "%g" % duration] + list(effects))
    return out


def sox_mix(out, rate, parts, *effects):
    """Mix (path, start seconds, volume) parts into one WAV."""
    padded = []
    for i, (path, start, volume) in enumerate(parts):
        p = "%s.part%d.wav" % (out, i)
        run([SOX, "-R", "-D", "-v", "%g" % volume, path, p, "pad", "%g" % start])
        padded.append(p)
    if len(padded) == 1:
        args = [SOX, "-R", "-D", padded[0]]
    else:
        args = [SOX, "-R", "-D", "-m"] + padded
    run(args + ["-b", "16", "-r", str(rate), "-c", "1", out]
        + list(effects))
    for p in padded:
        os.remove(p)
    return out


def bell(out, rate, freq, duration, partials=((1, 1.0), (2, 0.3), (2.76, 0.16), (5.4, 0.06))):
    """A struck bell: a few partials, the higher ones dying away sooner."""
    parts = []
    for i, (ratio, volume) in enumerate(partials):
        length = duration / (1 + 0.6 * i)
        # a soft 4 ms onset (no click), then a logarithmic decay
        p = sox_synth("%s.p%d.wav" % (out, i), rate, length, "sine", freq * ratio,
                      "fade", "q", 0.004, "fade", "l", 0, length, length - 0.004)
        parts.append((p, 0, volume))
    sox_mix(out, rate, parts)
    for p, _, _ in parts:
        os.remove(p)
    return out


def finish(out, rate, parts):
    """Mix the parts, normalise to -1 dBFS and end in a short fade."""
    return sox_mix(out, rate, parts, "norm", "-1", "fade", "t", 0, "-0", 0.02)


# --- recipes, one per clip --------------------------------------------------------

def arrival_chime(clip, work):
    r = clip.rate
    low = bell(os.path.join(work, "c6.wav"), r, 1046.5, 1.0)
    high = bell(os.path.join(work, "g6.wav"), r, 1568.0, 1.2)
    return finish(os.path.join(work, "mix.wav"), r, [(low, 0, 0.8), (high, 0.17, 0.7)])


def countdown_blips(clip, work):
    r = clip.rate
    blip = sox_synth(os.path.join(work, "blip.wav"), r, 0.09, "sine", 880,
                     "sine", "mix", 1760, "fade", "q", 0.005, 0.09, 0.03)
    go = sox_synth(os.path.join(work, "go.wav"), r, 0.4, "sine", 1760,
                   "sine", "mix", 2637, "fade", "q", 0.005, 0.4, 0.15)
    return finish(os.path.join(work, "mix.wav"), r,
                  [(blip, 0.05, 0.8), (blip, 1.05, 0.8), (blip, 2.05, 0.8), (go, 3.05, 0.8)])


def spoken_welcome(clip, work):
    r = clip.rate
    notes = [bell(os.path.join(work, "n%d.wav" % i), r, f, 0.9)
             for i, f in enumerate((523.25, 659.25, 783.99, 1046.5))]
    raw = os.path.join(work, "voice22k.wav")
    run([ESPEAK, "-v", "en-us", "-s", "145", "-p", "62", "-w", raw,
         "Welcome to Quorvel!"])
    voice = os.path.join(work, "voice.wav")
    run([SOX, "-R", "-D", raw, "-b", "16", "-r", str(r), "-c", "1", voice,
         "highpass", 120, "reverb", 18, 50, 40, "gain", -3])
    parts = [(n, 0.11 * i, 0.35) for i, n in enumerate(notes)] + [(voice, 0.95, 1.0)]
    return finish(os.path.join(work, "mix.wav"), r, parts)


def whoosh(clip, work, length, sweep, ding):
    r = clip.rate
    air = sox_synth(os.path.join(work, "air.wav"), r, length, "pinknoise",
                    "gain", -6, "highpass", 350, "lowpass", 5000,
                    "fade", "h", length * 0.6, length, length * 0.35)
    rise = sox_synth(os.path.join(work, "rise.wav"), r, length, "sine", sweep,
                     "fade", "h", length * 0.5, length, length * 0.4)
    parts = [(air, 0, 0.9), (rise, 0, 0.25)]
    for i, f in enumerate(ding):
        parts.append((bell(os.path.join(work, "d%d.wav" % i), r, f, 0.6),
                      length * 0.85 + 0.09 * i, 0.45))
    return finish(os.path.join(work, "mix.wav"), r, parts)


def sent_whoosh(clip, work):
    return whoosh(clip, work, 0.9, "300:2400", (2093.0,))


def sent_whoosh_short(clip, work):
    return whoosh(clip, work, 0.55, "500:3500", (1318.5, 1760.0))


def paper_toss(clip, work, clang):
    """Crumpling (short noise crackles at uneven times), a flight through
    the air and a landing: a dull thud, or with `clang` a metal bin."""
    r = clip.rate
    crackles = []
    chooser = random.Random(20090421)       # fixed seed: same crackles every run
    lengths = (0.012, 0.021, 0.034)
    bursts = [sox_synth(os.path.join(work, "crackle%d.wav" % i), r, n, "whitenoise",
                        "gain", -10, "highpass", 1800, "fade", "t", 0.001, n, n * 0.7)
              for i, n in enumerate(lengths)]
    t = 0.0
    while t < 0.42:
        crackles.append((chooser.choice(bursts), round(t, 4),
                         round(chooser.uniform(0.35, 1.0), 3)))
        t += chooser.uniform(0.012, 0.045)
    flight = sox_synth(os.path.join(work, "flight.wav"), r, 0.3, "pinknoise",
                       "gain", -4, "bandpass", 900, 1.5, "fade", "h", 0.15, 0.3, 0.15)
    parts = crackles + [(flight, 0.48, 1.0)]
    if clang:
        # a metal bin: inharmonic partials ringing a while
        bin_ = bell(os.path.join(work, "bin.wav"), r, 330.0, 0.9,
                    ((1, 1.0), (2.32, 0.6), (3.94, 0.35), (5.61, 0.2)))
        parts.append((bin_, 0.8, 0.7))
    else:
        thud = sox_synth(os.path.join(work, "thud.wav"), r, 0.25, "sine", "95:55",
                         "fade", "q", 0.003, "fade", "l", 0, 0.25, 0.24)
        tap = sox_synth(os.path.join(work, "tap.wav"), r, 0.08, "brownnoise",
                        "gain", -6, "lowpass", 600, "fade", "t", 0.002, 0.08, 0.07)
        parts += [(thud, 0.8, 0.9), (tap, 0.8, 0.5)]
    return finish(os.path.join(work, "mix.wav"), r, parts)


def paper_toss_plain(clip, work):
    return paper_toss(clip, work, clang=False)


def paper_toss_clang(clip, work):
    return paper_toss(clip, work, clang=True)


ARTIST = "Brimlet Sound Works"
YEAR = "2009"
ALBUM = "Tavrin Memories"

# Manifest order: ascending without regard to case, "-" before ".", so each
# "-2" variant stands before the title it extends.
CLIPS = [
    Clip("Arrival-Chime-for-New-Voice-Msg", 56, 44100, arrival_chime,
         "Message Alert", id3v1=True),
    Clip("Blip-Blip-Recording-Starts-in-3-Secs", 56, 44100, countdown_blips,
         "Recording Cue", artist=ARTIST),
    Clip("Cheerful-Spoken-Greeting-Welcome-to-Quorvel", 128, 48000, spoken_welcome,
         "Greeting", artist=ARTIST, private=b"\x01\x00greeting"),
    Clip("Message-Delivered-Whoosh-Upward-Sweep-2", 128, 48000, sent_whoosh_short,
         "Message Sent", private=b"\x02\x00sent-short"),
    Clip("Message-Delivered-Whoosh-Upward-Sweep", 128, 48000, sent_whoosh,
         "Message Sent", private=b"\x02\x00sent"),
    Clip("Wastebasket-Paper-Toss-2", 128, 44100, paper_toss_clang,
         "Message Deleted", id3v1=True, artist=ARTIST),
    Clip("Wastebasket-Paper-Toss", 56, 44100, paper_toss_plain,
         "Message Deleted", id3v1=True),
]


# --- tags ---------------------------------------------------------------------

def _frame(frame_id, body):
    return struct.pack(">4sIH", frame_id.encode("ascii"), len(body), 0) + body


def _text(value):
    return b"\x00" + value.encode("latin-1")          # encoding 0: ISO-8859-1


def id3v2_tag(clip):
    """ID3v2.3.0, flags 0, no padding."""
    frames = _frame("TXXX", _text("Sound Category") + b"\x00" + clip.category.encode("latin-1"))
    frames += _frame("TIT2", _text(clip.title.replace("-", " ")))
    frames += _frame("TYER", _text(YEAR))
    if clip.artist:
        frames += _frame("TPE1", _text(clip.artist))
    if clip.private:
        frames += _frame("PRIV", b"Brimlet Pack\x00" + clip.private)
    n = len(frames)
    synchsafe = bytes(((n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F))
    return b"ID3\x03\x00\x00" + synchsafe + frames


def id3v1_tag(clip):
    def field(text, size):
        raw = text.encode("latin-1")[:size]
        return raw + b"\x00" * (size - len(raw))
    return (b"TAG" + field(clip.title.replace("-", " "), 30) + field(ARTIST, 30)
            + field(ALBUM, 30) + field(YEAR, 4) + field(clip.category, 30)
            + bytes((12,)))                              # genre 12: Other


def build_clip(clip, work):
    """Synthesise, encode and tag one clip; return the file's bytes."""
    os.makedirs(work, exist_ok=True)
    wav = clip.recipe(clip, work)
    mp3 = os.path.join(work, "clip.mp3")
    # Writing to a file (not stdout) lets lame put the CBR "Info" frame first;
    # lame adds no tags of its own without tag options.
    run([LAME, "--quiet", "-m", "m", "-b", str(clip.kbps), "--cbr",
         "--resample", "%g" % (clip.rate / 1000.0), "-q", "2", wav, mp3])
    with open(mp3, "rb") as f:
        audio = f.read()
    data = id3v2_tag(clip) + audio
    if clip.id3v1:
        data += id3v1_tag(clip)
    return data
