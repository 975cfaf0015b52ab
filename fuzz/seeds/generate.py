#!/usr/bin/env python3
# Writes the seeds of the targets that read their input with FuzzedDataProvider, laid out as it
# reads them: strings from the front (each ended by a lone backslash), numbers from the back.
import os
os.chdir(os.path.dirname(os.path.abspath(__file__)))
class Seed:
    def __init__(s): s.front=b''; s.back=[]
    def string(s, t):
        if isinstance(t,str): t=t.encode()
        s.front += t.replace(b'\\', b'\\\\') + b'\\\x01'
    def rest(s, t):
        if isinstance(t,str): t=t.encode()
        s.front += t
    def int_range(s, lo, hi, v):
        r=hi-lo; v-=lo; n=0
        while n < 8 and (r >> (8*n)) > 0: n+=1
        bs=[(v >> (8*(n-1-i))) & 0xff for i in range(n)]  # first consumed = most significant so far
        s.back += bs
    def u32(s, v): s.int_range(0, 2**32-1, v)
    def boolean(s, b): s.back.append(1 if b else 0)
    def pick(s, n, i): s.int_range(0, n-1, i)
    def bytes(s): return s.front + bytes(reversed(s.back))
def write(path, seed): open(path,'wb').write(seed.bytes())

# ExtractWordFuzzer: n, delims, text
for name,(n,d,t) in {'pipes':(2,'|','a|b||c|'), 'result':(1,':,;.|/ -','ok: 3 Tickets'),
                     'two-delims':(3,';,','a,b;c;'), 'negative-column':(0xffffffff,'|','a|b')}.items():
    s=Seed(); s.u32(n); s.string(d); s.rest(t); write('ExtractWordFuzzer/'+name, s)

# TableCellsFuzzer: columns, delimiter, rows, then (row, col, set?, value) operations
delims=[';', ',', '\t', ' ', '|', '~', ':']
def cells(name, cols, delim, rows, ops):
    s=Seed(); s.string(cols); s.pick(len(delims), delims.index(delim)); s.int_range(1,4,len(rows))
    for r in rows: s.string(r)
    for (row,col,value) in ops:
        s.int_range(0,len(rows)-1,row); s.int_range(-2,8,col); s.boolean(value is not None)
        if value is not None: s.string(value)
    write('TableCellsFuzzer/'+name, s)
cells('quoted', 'Ticketcode|Dauer|"Ge|raete"|Betrag', ';', ['"a;b";c;"d""e"', 'x;;y'],
      [(0,1,None),(1,2,'v;"w'),(0,0,' lead'),(1,-1,None)])
cells('bars', 'a|b|c', '|', ['1|2|3', '4'], [(1,2,'z'),(0,-2,None)])
cells('tabs', '', '\t', ['a\t"b\tc"\t'], [(0,3,''),(0,0,'"')])

# RestReplyFuzzer: status choice, status line, headers, body
statuses=[200, 201, 202, 203, 204, 301, 400, 403, 404, 500, 503]
names=["Pragma", "pragma", "PRAGMA", "Content-Type", "Set-Cookie"]
def reply(fname, status, line, headers, body):
    s=Seed(); s.boolean(True); s.pick(len(statuses), statuses.index(status)); s.string(line)
    s.int_range(0,4,len(headers))
    for (n,v) in headers: s.pick(len(names), names.index(n)); s.string(v)
    s.rest(body); write('RestReplyFuzzer/'+fname, s)
reply('result', 200, 'HTTP/1.1 200 OK', [('Pragma','dssession=abc.123,dssessionexpires=1200000')], '{"result":["ok"]}')
reply('two-pragmas', 200, 'HTTP/1.1 200 OK', [('Pragma','no-cache'),('pragma','dssession=xyz')], '{"result":[null]}')
reply('error', 403, 'HTTP/1.1 403 Forbidden', [], '{"error":"Session has expired"}')
# Found by fuzzing: a reply nested this deep overflowed the stack while it was read.
reply('deep-nesting', 200, 'HTTP/1.1 200 OK', [], '{"result":' + '[' * 200000)
reply('error-object', 500, 'HTTP/1.1 500 Internal Server Error', [('Content-Type','application/json')], '{"error":{"code":5,"text":["a"]}}')

# UpdateArchiveFuzzer: an archive as it is, or entries described for libzip
import io, zipfile
def raw_archive(fname, files):
    buf=io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        for n,c in files: z.writestr(zipfile.ZipInfo(n, date_time=(2026, 12, 1, 0, 0, 0)), c)
    s=Seed(); s.boolean(True); s.rest(buf.getvalue()); write('UpdateArchiveFuzzer/'+fname, s)
raw_archive('raw-program-and-library', [('zelvo', b'new program'), ('lib/libzelvo.so', b'library')])
entry_names=["zelvo", "./zelvo", "zelvo/", "lib/", "lib/libzelvo.so", "lib\\plugin.dll", "keep.txt", "keep.txt/x",
    "../outside/evil", "..\\outside\\evil", "a/../../outside/evil", "/outside-absolute", "C:\\evil",
    ".update-staging/x", ".", "./", "", "a", "a/", "a/b", "zelvo_moved"]
types=['reg','dir','lnk','fifo','none']
def described(fname, entries):
    s=Seed(); s.boolean(False); s.int_range(0,6,len(entries))
    for e in entries:
        name=e['name']
        if name=='<absolute>': s.int_range(0,2,1)
        elif name in entry_names: s.int_range(0,2,0); s.pick(len(entry_names), entry_names.index(name))
        else: s.int_range(0,2,2); s.string(name)
        s.string(e.get('content',''))
        s.boolean(e.get('dir',False)); s.boolean(e.get('deflate',True))
        s.boolean('mode' in e)
        if 'mode' in e:
            t,m=e['mode']; s.pick(len(types), types.index(t)); s.int_range(0,0o7777,m)
    write('UpdateArchiveFuzzer/'+fname, s)
described('program-library-folder', [{'name':'zelvo','content':'new program','mode':('reg',0o755)},
    {'name':'lib/','dir':True}, {'name':'lib/libzelvo.so','content':'library'}])
described('zip-slip', [{'name':'zelvo','content':'new'}, {'name':'../outside/evil','content':'x'}])
described('absolute', [{'name':'zelvo','content':'new'}, {'name':'<absolute>','content':'x'}])
described('link', [{'name':'zelvo','content':'new'}, {'name':'lib/link','content':'/etc/passwd','mode':('lnk',0o777)}])
described('file-and-folder', [{'name':'zelvo','content':'new'}, {'name':'a','content':'file'}, {'name':'a/','dir':True}])
described('twice', [{'name':'zelvo','content':'new'}, {'name':'./zelvo','content':'other'}])
