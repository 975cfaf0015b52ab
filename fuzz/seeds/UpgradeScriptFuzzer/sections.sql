--//>10001
--//>>>>>>>>>>
create table if not exists trace (n TEXT);
insert into trace values ('1');
<->10002
$IfDef Sqlite
insert into trace values (2)
$EndIf Sqlite
$DeleteTables=trace$
<->10003
$IfDef Nothing
drop table trace;
$EndIf Nothing
$Restart$
<->99999 --> Finalization
insert into trace values (99999);
$Exit$
