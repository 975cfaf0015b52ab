--//>10001
--//>>>>>>>>>>>>>>>>>>>>>>>
--//>>>>>>>>>>>>>>>>>>>>>>>
--//>>>>>>>>>>>>>>>>>>>>>>>
--//>>>>>>>>>>>>>>>>>>>>>>>
--//>>>>>>>>>>>>>>>>>>>>>>>
--//>>>>>>>>>>>>>>>>>>>>>>>
create table if not exists "ini" (
  name TEXT,
  value TEXT default null,
  meta TEXT default null,
  primary key (name)
);

insert into ini (name, value) values ('app.id', '1');
insert into ini (name, value) values ('app.name', 'Zelvo');
insert into ini (name, value, meta) values ('app.serial.uid', :uid0, 'readonly=1');
insert into ini (name, value, meta) values ('app.version', '10000', 'readonly=1');
insert into ini (name, value, meta) values ('app.revision', '0', 'readonly=1');
--// Avoid Update during first Start
--//insert into ini (name, value) values ('app.update.download.last', ':downloadlast');
insert into ini (name, value) values ('app.update.download.last', '');
--//insert into ini (name, value) values ('DBCreated', DateTime('now', 'localtime'));
--//insert into ini (name, value) values ('DBVersion', '10000');
--//insert into ini (name, value) values ('DBLastUpgrade', DateTime('now', 'localtime'));
insert into ini (name) values ('database.created');
insert into ini (name) values ('database.upgrade.last');
insert into ini (name) values ('app.left');
insert into ini (name) values ('app.right');
insert into ini (name) values ('app.width');
insert into ini (name) values ('app.height');

insert into ini (name, value) values ('app.rest.host', 'app.zelvo.example');
insert into ini (name, value) values ('app.rest.port', '443');
insert into ini (name, value) values ('app.rest.protocol', 'https'); --// http/https
insert into ini (name, value) values ('sys.rest.host', 'sys.zelvo.example');
--//insert into ini (name, value) values ('sys.rest.host', 'sys2.zelvo.example');
insert into ini (name, value) values ('sys.rest.port', '443');
insert into ini (name, value) values ('sys.rest.protocol', 'https'); --// http/https

insert into ini (name) values ('proxy.host');
insert into ini (name, value) values ('proxy.port', '8888');
insert into ini (name) values ('proxy.username');
insert into ini (name) values ('proxy.password');

insert into ini (name, value) values ('report.template.default', 'standard.fr3');
insert into ini (name, value) values ('report.template.user', '');
insert into ini (name, value) values ('report.preview', '1');

insert into ini (name) values ('app.login.user');
insert into ini (name) values ('app.login.password');
insert into ini (name, value) values ('app.login.saveuser.visible', '1');
insert into ini (name, value) values ('app.login.saveuser.checked', '1');
insert into ini (name, value) values ('app.login.savepassword.visible', '1');
insert into ini (name, value) values ('app.login.savepassword.checked', '0');

-- TableLoadFromResource=goae
-- TableLoadFromResource=bgadresse

create table if not exists "log" (
  date DATE,
  text TEXT
);
<->10002
update ini set value = '10002' where name = 'app.version';
<->10003
update ini set value = '10003' where name = 'app.version';
<->10004
update ini set value = '10004' where name = 'app.version';
<->10005
create table if not exists "version_info" (
  version TEXT(10),
  text TEXT
);
insert into version_info (version, text) values ('1.0.5', 'Neu: Version-Info');
insert into version_info (version, text) values ('1.0.5', 'Behoben: Redundante Ressourcen bei ungültigem Login');
insert into version_info (version, text) values ('1.0.5', 'Behoben: Zusätzliche Meldung bei Programmende nach Fehlermeldung "Keine Verbindung zum Server"');
insert into version_info (version, text) values ('1.0.5', 'StartUp Log-Info in ../documents/zelvo.log');
insert into version_info (version, text) values ('1.0.5', 'Doppelklick auf App-Label -> Log-Info');
insert into version_info (version, text) values ('1.0.5', 'Doppelklick auf Version -> Version-Info');
insert into version_info (version, text) values ('1.0.5', 'Neu: Ani-Indikator');
insert into version_info (version, text) values ('1.0.5', 'Behoben: HTTP/1.1 403 Session has expired');
--//insert into version_info (version, text) values ('1.0.5', '');
<->10006
--//insert into version_info (version,text) values ('1.0.6', '');
<->10007
--//insert into version_info (version,text) values ('1.0.7', '');
<->10008
--//insert into version_info (version,text) values ('1.0.8', '');
<->10009
--//insert into version_info (version,text) values ('1.0.9', '');
<->10010
--//insert into version_info (version,text) values ('1.0.10', '');
<->10011
--// Sales journal: every sold ticket, written before it is shown or printed.
--// sold: local time yyyy-mm-dd hh:nn:ss.zzz; price: fixed point, 2,50 = 25000;
--// print_state: 0 not yet shown, 1 shown in the preview, 2 printed, 3 print failed.
create table if not exists "sales_journal" (
  id INTEGER primary key,
  sold TEXT not null,
  hotspot_id TEXT,
  logindata_id TEXT,
  kind_key TEXT,
  code TEXT not null,
  minutes INTEGER,
  devices INTEGER not null default 1,
  price INTEGER not null default 0,
  print_state INTEGER not null default 0,
  reprints INTEGER not null default 0
);
create index if not exists "sales_journal_sold" on "sales_journal" (sold);
insert into version_info (version, text) values ('1.0.11', 'Neu: Verkaufsjournal und Seite "Verkäufe" mit Nachdruck und Export');
<->10012
--// Shifts: one row per login at this counter, from the login to "Abmelden" (ended stays empty
--// while the shift runs, or when the program ended without a log off).
--// started, ended: local time yyyy-mm-dd hh:nn:ss.zzz, as in the sales journal.
create table if not exists "shift" (
  id INTEGER primary key,
  started TEXT not null,
  ended TEXT,
  user TEXT,
  hotspot_id TEXT,
  logindata_id TEXT
);
create index if not exists "shift_started" on "shift" (started);
--// Reprints: one row per ticket put on paper again, with who (the operator logged in) and when.
create table if not exists "sales_reprint" (
  id INTEGER primary key,
  sale_id INTEGER not null,
  reprinted TEXT not null,
  user TEXT,
  logindata_id TEXT
);
create index if not exists "sales_reprint_reprinted" on "sales_reprint" (reprinted);
insert into version_info (version, text) values ('1.0.12', 'Neu: Schichtbericht bei "Abmelden"; Nachdrucke tragen den Vermerk "Nachdruck"');
<->10013
--// A purchase whose reply never came: one row of outcome 'unknown' with the count asked for and
--// no code, so that the day's page shows it and the operator can check it with the server.
--// outcome: 'sold' for a sold ticket (one row each), 'unknown' for such a purchase;
--// tickets: the number of tickets the row stands for.
alter table sales_journal add column outcome TEXT not null default 'sold';
alter table sales_journal add column tickets INTEGER not null default 1;
insert into version_info (version, text) values ('1.0.13', 'Neu: Verkäufe ohne Antwort des Servers stehen als "Ergebnis unbekannt" im Verkaufsjournal');
<->99999 --> Finalization-Section: Wird ausgeführt, wenn mindestens ein Upgrade durchgeführt wurde.
--// Devel
$IfDef Devel
--> Directive: Können auch verschachtelt definiert werden.
$DeleteTables=rechnung_position,rechnung,historie,rechnung_empfaenger,patient
$GenerateData
$EndIf Devel
--// Live
$IfDef Live
$EndIf Live
--// Sqlite
$IfDef Sqlite
update ini set value = DateTime('now', 'localtime') where name = 'database.upgrade.last';
$EndIf Sqlite
--// MsSql
$IfDef MsSql
$EndIf MsSql
