-- a script
create table log(msg);
create trigger s_ins after insert on s begin
  insert into log values ('added; ' || new.a);
end;
/* block; comment */ insert into s values ('x;y');;
