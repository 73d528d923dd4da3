#!/usr/bin/python3
"""Pictures thicket-lsp at work for the guide: Neovim, set up as
docs/editors.md says, edits a copy of the Lighthouse with a mistake planted
in it, in a tmux pane of 100 by 30 cells; once the server's diagnostic is on
the screen, the pane is captured with its colours and drawn as a PNG in
DejaVu Sans Mono.

Needs Debian's neovim, tmux, python3-pil and fonts-dejavu-core (tools/deps.sh
installs them) and a built thicket-lsp.
Usage: tools/neovim-screenshot.py BIN_DIR [OUTPUT]
  BIN_DIR  the folder of thicket-lsp, such as build
  OUTPUT   the PNG to write (default: docs/images/neovim-diagnostic.png)
"""
import os
import re
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
COLUMNS, ROWS = 100, 30
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
FONT_SIZE = 15

# The mistake: the "*status*" of an overlay in the cottage misspelt.
PLANTED = ('"*status*": {"*if*": "has_key=yes"', '"*stauts*": {"*if*": "has_key=yes"')
# The end of the float that shows the diagnostic with its code.
SHOWN = 'did you mean "*status*"? [unknown-reserved-word]'

# After the set-up of docs/editors.md: the cursor on the mistake, and the
# whole message in a float beside it once the diagnostic arrives.
INIT = """
vim.o.number = true
vim.o.termguicolors = false
vim.o.shortmess = vim.o.shortmess .. 'F'
vim.cmd('highlight NormalFloat ctermbg=236 ctermfg=252')
vim.cmd('highlight FloatBorder ctermbg=236 ctermfg=244')
vim.api.nvim_create_autocmd('VimEnter', { command = 'normal! zz' })
vim.api.nvim_create_autocmd('DiagnosticChanged', {
  callback = function()
    if #vim.diagnostic.get(0) == 0 then return end
    vim.schedule(function()
      vim.diagnostic.open_float(nil, {
        scope = 'line',
        border = 'rounded',
        format = function(d) return d.message .. ' [' .. d.code .. ']' end,
      })
    end)
  end,
})
"""

# xterm's 16 colours, then the 6x6x6 cube and the grey ramp of 256 colours.
BASE16 = [
    (0x00, 0x00, 0x00), (0xcd, 0x00, 0x00), (0x00, 0xcd, 0x00), (0xcd, 0xcd, 0x00),
    (0x00, 0x00, 0xee), (0xcd, 0x00, 0xcd), (0x00, 0xcd, 0xcd), (0xe5, 0xe5, 0xe5),
    (0x7f, 0x7f, 0x7f), (0xff, 0x00, 0x00), (0x00, 0xff, 0x00), (0xff, 0xff, 0x00),
    (0x5c, 0x5c, 0xff), (0xff, 0x00, 0xff), (0x00, 0xff, 0xff), (0xff, 0xff, 0xff),
]
DEFAULT_FG = (0xe5, 0xe5, 0xe5)
DEFAULT_BG = (0x1e, 0x1e, 0x1e)


def palette(index):
    if index < 16:
        return BASE16[index]
    if index < 232:
        index -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[index // 36], steps[index // 6 % 6], steps[index % 6])
    grey = 8 + (index - 232) * 10
    return (grey, grey, grey)


class Style:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = None
        self.bg = None
        self.bold = False
        self.underline = False
        self.reverse = False

    def apply(self, parameters):
        codes = [int(p.split(":")[0] or 0) for p in parameters.split(";")] if parameters else [0]
        subs = parameters.split(";") if parameters else ["0"]
        i = 0
        while i < len(codes):
            code = codes[i]
            if code == 0:
                self.reset()
            elif code == 1:
                self.bold = True
            elif code == 4:
                # 4:0 turns underlining off; 4, 4:1 to 4:5 turn it on.
                self.underline = subs[i] != "4:0"
            elif code == 7:
                self.reverse = True
            elif code == 22:
                self.bold = False
            elif code == 24:
                self.underline = False
            elif code == 27:
                self.reverse = False
            elif 30 <= code <= 37:
                self.fg = palette(code - 30)
            elif 90 <= code <= 97:
                self.fg = palette(code - 90 + 8)
            elif 40 <= code <= 47:
                self.bg = palette(code - 40)
            elif 100 <= code <= 107:
                self.bg = palette(code - 100 + 8)
            elif code == 39:
                self.fg = None
            elif code == 49:
                self.bg = None
            elif code in (38, 48, 58) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    colour = palette(codes[i + 2])
                    i += 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    colour = tuple(codes[i + 2:i + 5])
                    i += 4
                else:
                    colour = None
                if code == 38:
                    self.fg = colour
                elif code == 48:
                    self.bg = colour
            i += 1

    def colours(self):
        fg = self.fg or DEFAULT_FG
        bg = self.bg or DEFAULT_BG
        return (bg, fg) if self.reverse else (fg, bg)


def cells(ansi_lines):
    """Each line as a list of (character, fg, bg, bold, underline)."""
    sgr = re.compile(r"\x1b\[([0-9;:]*)m")
    style = Style()
    rows = []
    for line in ansi_lines:
        row = []
        at = 0
        for match in sgr.finditer(line):
            for ch in line[at:match.start()]:
                row.append((ch,) + style.colours() + (style.bold, style.underline))
            style.apply(match.group(1))
            at = match.end()
        for ch in line[at:]:
            row.append((ch,) + style.colours() + (style.bold, style.underline))
        rows.append(row)
    return rows


def render(rows, output):
    font = ImageFont.truetype(FONT, FONT_SIZE)
    bold = ImageFont.truetype(BOLD_FONT, FONT_SIZE)
    width = round(font.getlength("M"))
    ascent, descent = font.getmetrics()
    height = ascent + descent + 2
    margin = 10
    image = Image.new("RGB", (COLUMNS * width + 2 * margin, ROWS * height + 2 * margin),
                      DEFAULT_BG)
    draw = ImageDraw.Draw(image)
    for y, row in enumerate(rows[:ROWS]):
        for x, (ch, fg, bg, is_bold, underline) in enumerate(row[:COLUMNS]):
            x0, y0 = margin + x * width, margin + y * height
            if bg != DEFAULT_BG:
                draw.rectangle([x0, y0, x0 + width - 1, y0 + height - 1], fill=bg)
            if ch != " ":
                draw.text((x0, y0 + 1), ch, font=bold if is_bold else font, fill=fg)
            if underline:
                draw.line([x0, y0 + ascent + 2, x0 + width - 1, y0 + ascent + 2], fill=fg)
    image.save(output, optimize=True)


def tmux(socket, *arguments, capture=False):
    result = subprocess.run(["tmux", "-S", socket] + list(arguments), check=True,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
    return result.stdout if capture else None


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    bin_dir = os.path.abspath(sys.argv[1])
    output = sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        SOURCE, "docs", "images", "neovim-diagnostic.png")
    if not os.access(os.path.join(bin_dir, "thicket-lsp"), os.X_OK):
        sys.exit("no thicket-lsp in " + bin_dir)

    with open(os.path.join(SOURCE, "docs", "editors.md")) as f:
        guide = f.read()
    setup = re.search(r"```lua\n(-- thicket-lsp in Neovim 0\.7.*?)```", guide, re.S)
    if not setup:
        sys.exit('docs/editors.md has no lua block starting "-- thicket-lsp in Neovim 0.7"')

    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(SOURCE, "examples", "lighthouse.json")) as f:
            game = f.read()
        if game.count(PLANTED[0]) != 1:
            sys.exit("the Lighthouse has no single " + PLANTED[0])
        with open(os.path.join(work, "lighthouse.json"), "w") as f:
            f.write(game.replace(PLANTED[0], PLANTED[1]))
        line = game[:game.index(PLANTED[0])].count("\n") + 1
        with open(os.path.join(work, "init.lua"), "w") as f:
            f.write(setup.group(1) + INIT)

        config = os.path.join(work, "tmux.conf")
        with open(config, "w") as f:
            f.write("set -g default-terminal tmux-256color\nset -g status off\n")
        socket = os.path.join(work, "tmux.socket")
        env = ("env PATH=%s:%s XDG_CACHE_HOME=%s XDG_STATE_HOME=%s XDG_DATA_HOME=%s"
               % (bin_dir, os.environ["PATH"], work, work, work))
        command = "%s nvim -i NONE -u init.lua +%d lighthouse.json" % (env, line)
        tmux(socket, "-f", config, "new-session", "-d", "-x", str(COLUMNS), "-y",
             str(ROWS), "-c", work, command)
        try:
            for _ in range(200):
                screen = tmux(socket, "capture-pane", "-e", "-p", capture=True)
                if SHOWN in re.sub(r"\x1b\[[0-9;:]*m", "", screen):
                    break
                time.sleep(0.05)
            else:
                sys.exit("no diagnostic on the screen after 10 s:\n" + screen)
        finally:
            tmux(socket, "kill-server")
    render(cells(screen.split("\n")), output)
    print("wrote " + output)


main()
